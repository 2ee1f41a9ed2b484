// Program versions as the update list and the program's own version text write them:
// "major.minor.release.build", whole numbers separated by dots.
#pragma once

#include <QList>
#include <QString>
#include <optional>

using VersionParts = QList<quint32>;

// The parts of a version text of one to four dot-separated whole numbers (decimal digits only;
// blanks around the whole text are allowed). Nothing for any other text, so that an unreadable
// version is never mistaken for a real one.
std::optional<VersionParts> ParseVersion(const QString& text);

// Negative, zero or positive as a is older than, the same as or newer than b. The parts are
// compared as numbers from the most significant one on (1.10 is newer than 1.9); a missing part
// counts as 0 (1.2 is the same as 1.2.0.0).
int CompareVersions(const VersionParts& a, const VersionParts& b);
