// Where the texts of a prepared report stand: each cell's text with its page and its rectangle, as
// the band engine laid them out, so that a search never has to read text back from a drawing.
#pragma once

#include "tools/reports/BandEngine.h"

#include <QRectF>
#include <QString>
#include <QVector>
#include <optional>

struct ReportTextSpot
{
    // 0 for the first page.
    int page = 0;
    // In report units, relative to the top-left corner of the page's printable area.
    QRectF rect;
    QString text;

    bool operator==(const ReportTextSpot&) const = default;
};

class ReportTextIndex
{
public:
    ReportTextIndex() = default;
    // The cells of every page, page by page and, within a page, in the order they were laid out.
    explicit ReportTextIndex(const PreparedReport& report);

    const QVector<ReportTextSpot>& Spots() const { return m_spots; }

    // The positions (in Spots) of the cells whose text holds text, in the order of the pages. An
    // empty text is found nowhere.
    QVector<int> Find(const QString& text, Qt::CaseSensitivity sensitivity) const;

private:
    QVector<ReportTextSpot> m_spots;
};

// Where a search stands among the cells it found: it steps forward and back through them, round
// from the last to the first and back.
class ReportSearch
{
public:
    // Looks text up from the top of a page (0 for the first): the first step forward goes to the
    // first hit on that page or after it, the first step back to the last hit before it; either
    // goes round to the other end when there is none that way.
    void Start(const ReportTextIndex& index, const QString& text, Qt::CaseSensitivity sensitivity,
               int fromPage = 0);
    // Forgets the hits: the next search starts afresh.
    void Clear();
    bool Started() const { return m_started; }

    // The position (in the index's Spots) of the next or the previous hit; nothing when none was
    // found.
    std::optional<int> Step(bool forward);

private:
    QVector<int> m_hits;
    // Of the hits, the first on the page the search started from or after it (their count when
    // there is none).
    qsizetype m_firstFrom = 0;
    qsizetype m_current = -1;
    bool m_started = false;
};
