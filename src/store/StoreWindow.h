// What the store does to the main window, as an interface: the main window implements it, tests
// implement it with a recording fake.
#pragma once

#include "store/DataFile.h"

#include <QString>
#include <QStringList>

class StoreWindow : public DataFileStatus
{
public:
    // The window's caption and the ribbon's caption.
    virtual void SetCaptions(const QString& caption) = 0;
    virtual bool IsLocked() const = 0;
    virtual void ClearPendingAction() = 0;
    // The list page (page 0) or the password page (page 1, with its info text cleared and the
    // password box focused).
    virtual void ShowListPage() = 0;
    virtual void ShowPasswordPage() = 0;
    virtual void ClearGrids() = 0;
    virtual void SetButtonsEnabled(const QStringList& buttonNames, bool enabled) = 0;
};
