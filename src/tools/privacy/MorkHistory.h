// The history file "history.dat" of Netscape Navigator, written in the Mork 1.4 text database
// format: its column dictionary, value dictionaries and rows read into the rows of the history
// list.
#pragma once

#include "tools/privacy/PrivacyText.h"

#include <QString>
#include <QTimeZone>

struct MorkHistory
{
    // One row per history row, in file order: URL, URL2 (the same), Access (the last visit), Hits
    // and the browser text.
    PrivacyRows rows;
    // "Error" when the file is not Mork 1.4 or is malformed; the rows read before stay.
    QString error;
};

// Reads the file at path. A missing or empty file gives no rows and no error. The visit times are
// shown in the zone's standard time (without daylight saving).
MorkHistory ReadMorkHistory(const QString& path, const QString& browserText,
                            const QTimeZone& zone = QTimeZone::systemTimeZone());

// A Mork time (microseconds since 1970-01-01 00:00 UTC, as digits among other text) as the
// history list shows it, in the zone's standard time; empty when the text holds no digits.
QString MorkTimeText(const QString& value, const QTimeZone& zone);
