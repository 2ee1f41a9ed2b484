// One page of a prepared report with its text shaped once: the glyphs of every line on the paper,
// placed where BandEngine::PaintPage puts its text, so that a window can draw the page, or any part
// of it, again and at any zoom without laying its text out anew. Shaping (finding each character's
// glyph in the report's face or in the face that stands in for it, and joining the glyphs of a
// script) is the costly part of drawing text; drawing glyphs already found is not.
//
// A line is shaped no further than the paper's right edge: what lies beyond would never show.
#pragma once

#include "tools/reports/BandEngine.h"

#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QVector>

class QPainter;

class ShapedPage
{
public:
    // The page of the report, from 0.
    ShapedPage(const PreparedReport& report, qsizetype page);

    // Draws the page's text that may show within area, on a painter whose units are report units
    // from the printable area's top-left corner; nothing beyond the paper.
    void Paint(QPainter& painter, const QRectF& area) const;

    // What the page holds, to weigh it against others kept.
    qsizetype Glyphs() const { return m_glyphs; }

private:
    struct Line
    {
        // Where the line's top-left corner stands, and what it may cover, glyphs that reach beyond
        // their advance included.
        QPointF origin;
        QRectF reach;
        QList<QGlyphRun> runs;
    };
    QRectF m_paper;
    QVector<Line> m_lines;
    qsizetype m_glyphs = 0;
};
