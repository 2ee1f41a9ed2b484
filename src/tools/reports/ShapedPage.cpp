#include "tools/reports/ShapedPage.h"

#include "tools/reports/PageCapacity.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTextLayout>

ShapedPage::ShapedPage(const PreparedReport& report, qsizetype page) : m_paper(PageCapacity(report).Paper())
{
    const QFont font = BandEngine::TextFont();
    const qreal lineHeight = BandEngine::LineHeight();
    QTextOption option;
    // As QPainter::drawText lays out a line: from its left end, in the direction the program writes.
    option.setTextDirection(QGuiApplication::layoutDirection());
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::WrapAnywhere);
    BandEngine::ForEachLineOnPaper(report, page, [&](const QPointF& baseline, const QString& text) {
        const qreal room = m_paper.right() - baseline.x();
        if (text.isEmpty() || room <= 0)
            return;
        QTextLayout layout(text, font, const_cast<QPaintDevice*>(&BandEngine::MeasuringDevice()));
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        // The first line the text breaks into at the paper's edge is all the paper shows of it.
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            layout.endLayout();
            return;
        }
        line.setLineWidth(room);
        line.setPosition(QPointF(0, 0));
        layout.endLayout();
        Line shaped;
        shaped.origin = QPointF(baseline.x(), baseline.y() - line.ascent());
        shaped.runs = line.glyphRuns();
        for (const QGlyphRun& run : std::as_const(shaped.runs))
            m_glyphs += run.glyphIndexes().size();
        // Marks above and below, and glyphs drawn past their advance, stay within a line's height
        // around it.
        shaped.reach = QRectF(shaped.origin, QSizeF(line.naturalTextWidth(), line.height()))
                           .adjusted(-lineHeight, -lineHeight, lineHeight, lineHeight);
        m_lines.append(std::move(shaped));
    });
}

void ShapedPage::Paint(QPainter& painter, const QRectF& area) const
{
    painter.save();
    painter.setClipRect(m_paper, Qt::IntersectClip);
    painter.setPen(Qt::black);
    const QRectF shown = area & m_paper;
    for (const Line& line : m_lines) {
        if (!line.reach.intersects(shown))
            continue;
        for (const QGlyphRun& run : line.runs)
            painter.drawGlyphRun(line.origin, run);
    }
    painter.restore();
}
