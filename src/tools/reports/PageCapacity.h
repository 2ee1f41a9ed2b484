// What one page of a report's paper can show. The report's text has one size, and its lines stand
// a line's height apart down the paper. Across, a cell shows a line within its padding on either
// side, and a line that shows anything shows a character: taken as one of the usual width, so many
// lines fit on the paper. A page may hold no more lines on its paper, nor more cells or rows (each
// showing a line at least). Its text may hold as many characters as fit on every line down the
// paper at the narrowest any character could be, so that the narrow letters, marks and joined emoji
// of real entries all fit.
//
// A page that holds more was laid out by no report of this program, and drawing it would hold the
// window up for as long as the page likes. Lines that fall beyond the paper (a cell taller than a
// page, which a very long entry makes) are not drawn, and a report file this program writes leaves
// them out; each that a file holds all the same counts as one character of the page's text,
// whatever it holds.
#pragma once

#include "tools/reports/BandEngine.h"

#include <QPageSize>
#include <QRectF>
#include <QString>

class PageCapacity
{
public:
    PageCapacity(QPageSize::PageSizeId paper, qreal marginMm);
    explicit PageCapacity(const PreparedReport& report);

    // False for a paper of no size, on which nothing can be shown.
    bool IsValid() const { return m_mostLines > 0; }
    // The most lines a page shows on its paper; also the most cells and rows it may hold.
    qint64 MostLines() const { return m_mostLines; }
    // The most characters of text a page holds: those of its lines on the paper, each line counting
    // as one at least, and one for each of its lines beyond the paper.
    qint64 MostCharacters() const { return m_mostCharacters; }

    // The paper, in report units from the printable area's top-left corner.
    QRectF Paper() const { return m_paper; }

    // Of the lines of a cell of a row, the range [first, end) that falls on the paper.
    struct LineRange
    {
        qsizetype first = 0;
        qsizetype end = 0;
        qsizetype size() const { return end - first; }
    };
    LineRange LinesOnPaper(qreal rowTop, const QRectF& cell, qsizetype lines) const;

    // Why a page (from 1) is refused, in the user's words: it holds that many rows, cells or lines on
    // the paper (what names them), or more text than fits.
    QString TooMany(int page, qint64 count, const char* what) const;
    QString TooMuchText(int page) const;

private:
    QString m_paperName;
    QRectF m_paper;
    qint64 m_mostLines = 0;
    qint64 m_mostCharacters = 0;
};
