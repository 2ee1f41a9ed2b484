// Which commands the file and lock states enable, by their object names.
#pragma once

#include <QStringList>

namespace CommandRules {
// The 22 commands that need an open file.
const QStringList& FileCommandButtons();
// The 6 commands that are enabled while the list is locked.
const QStringList& LockedCommandButtons();
// The 28 commands that need an unlocked list.
const QStringList& UnlockedCommandButtons();
// The commands that are built; every other ribbon button stays disabled.
const QStringList& AvailableCommands();
} // namespace CommandRules
