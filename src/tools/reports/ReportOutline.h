// The outline of a prepared report: one line per page, naming the page and the first entry on it.
#pragma once

#include "tools/reports/BandEngine.h"

#include <QStringList>

namespace ReportOutline {

// "Page n: name of the first entry on it" (the first line of the leftmost cell of the page's first
// entry), or "Page n" for a page without entries.
QStringList Captions(const PreparedReport& report);

} // namespace ReportOutline
