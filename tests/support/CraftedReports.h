// Saved report files made by hand, as one made to harm the program would be: a sound header and
// hash around a body that declares what it likes. The user of this header links the tools.
#pragma once

#include "tools/reports/ReportFile.h"

#include <QByteArray>
#include <QDataStream>
#include <QPageSize>

namespace testsupport {

// A report's body written item by item: the report's head first (title, paper, margins, log-on
// fields or not, printable area), then whatever counts, numbers and texts follow.
class CraftedReportBody
{
public:
    explicit CraftedReportBody(const QString& title = QStringLiteral("Crafted"),
                               QPageSize::PageSizeId paper = QPageSize::A4)
    {
        m_out.setVersion(ReportFile::BodyStreamVersion);
        m_out << title << qint32(paper) << Margin << false << 718.0 << 1040.0;
    }
    // The margin every crafted report has, in millimetres.
    static constexpr double Margin = 12.7;
    CraftedReportBody(const CraftedReportBody&) = delete;
    CraftedReportBody& operator=(const CraftedReportBody&) = delete;

    CraftedReportBody& Count(quint32 count)
    {
        m_out << count;
        return *this;
    }
    CraftedReportBody& Number(double value)
    {
        m_out << value;
        return *this;
    }
    CraftedReportBody& Text(const QString& text)
    {
        m_out << text;
        return *this;
    }
    // A cell of one line: its rectangle, its text and the text again as its line.
    CraftedReportBody& Cell(const QString& text)
    {
        return Number(2).Number(4).Number(200).Number(19).Text(text).Count(1).Text(text);
    }
    // A cell at top (report units down from the row's top) of that many lines, each the text.
    CraftedReportBody& CellOfLines(double top, quint32 lines, const QString& line)
    {
        Number(2).Number(top).Number(200).Number(19).Text(line).Count(lines);
        QByteArray one;
        {
            QDataStream out(&one, QIODevice::WriteOnly);
            out.setVersion(ReportFile::BodyStreamVersion);
            out << line;
        }
        return Raw(one.repeated(lines));
    }
    // Bytes as they are, which the counts before them may claim.
    CraftedReportBody& Raw(const QByteArray& bytes)
    {
        m_out.writeRawData(bytes.constData(), int(bytes.size()));
        return *this;
    }

    const QByteArray& Bytes() const { return m_bytes; }
    QByteArray File() const { return ReportFile::FileOfBody(m_bytes); }

private:
    QByteArray m_bytes;
    QDataStream m_out{&m_bytes, QIODevice::WriteOnly};
};

// A file of a few tens of kilobytes that declares that many pages of no rows: each page takes the
// 4 bytes of its count of rows, and a run of zero bytes packs to about a thousandth.
inline QByteArray PageBombFile(quint32 pages)
{
    CraftedReportBody body;
    body.Count(pages).Raw(QByteArray(qsizetype(pages) * 4, '\0'));
    return body.File();
}

} // namespace testsupport
