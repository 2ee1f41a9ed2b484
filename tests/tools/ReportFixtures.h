// Data files and tools for the report tests: a session with a few entries, the lines a report's
// pages draw, and the text and information of a PDF document as poppler's command-line tools read
// them.
#pragma once

#include "app/Session.h"
#include "store/caBlock.h"
#include "support/TempHome.h"
#include "tools/reports/BandEngine.h"
#include "tools/reports/PageCapacity.h"

#include <QList>
#include <QPointF>
#include <QProcess>
#include <QStringList>
#include <QVector>
#include <utility>

namespace reportfixtures {

struct EntryText
{
    const char* name;
    const char* folder;
    const char* website;
    const char* pass;
    bool isPrivate = false;
};

inline caBlock EntryOf(const EntryText& text)
{
    caBlock entry;
    InitBlock(entry, QDate(2026, 12, 1));
    entry.name = QString::fromUtf8(text.name);
    entry.folder = QString::fromUtf8(text.folder);
    entry.website = QString::fromUtf8(text.website);
    entry.pass = QString::fromUtf8(text.pass);
    entry.bPrivate = text.isPrivate;
    return entry;
}

// Three entries: an ordinary one, a private one whose field list holds three items, and one with
// an address far too long for its column.
inline const QVector<EntryText>& SampleEntries()
{
    static const QVector<EntryText> entries = {
        {"Bank; Main", "/home/user/Bank", "https://bank.example.com/login", "user=anna|"},
        {"Mail \"Work\"", "", "https://mail.example.org/",
         "login=anna@example.org|passwd=S3cret!|remember=on|", true},
        {"Archive", "/srv/archive",
         "https://archive.example.net/very/long/path/that/never/ends/before/the/column/does/"
         "index.html?query=1",
         ""},
    };
    return entries;
}

// A session on a new data file in the home with the entries appended in order.
inline void OpenWithEntries(Session& session, const testsupport::TempHome& home,
                            const QVector<EntryText>& entries)
{
    session.CreateFile(home.file("data.qvkx"), QStringLiteral("pw"));
    for (const EntryText& text : entries)
        session.AppendEntry(EntryOf(text));
}

// The lines of a cell of a row that its page shows, in their places: none below the paper, and
// those above it (there are none in a report laid out here) left empty.
inline QStringList LinesShown(const PreparedReport& report, const PreparedBand& band,
                              const PreparedCell& cell)
{
    const PageCapacity::LineRange shown =
        PageCapacity(report).LinesOnPaper(band.top, cell.rect, cell.lines.size());
    QStringList lines = cell.lines.mid(0, shown.end);
    for (qsizetype i = 0; i < shown.first; ++i)
        lines[i].clear();
    return lines;
}

// The lines of the report's cells that its pages never show and that hold anything.
inline qsizetype LinesBeyondThePaper(const PreparedReport& report)
{
    qsizetype beyond = 0;
    for (const PreparedPage& page : report.pages)
        for (const PreparedBand& band : page.bands)
            for (const PreparedCell& cell : band.cells) {
                const QStringList shown = LinesShown(report, band, cell);
                beyond += cell.lines.size() - shown.size();
                for (qsizetype i = 0; i < shown.size(); ++i)
                    beyond += shown[i] != cell.lines[i];
            }
    return beyond;
}

// Each line the pages of a report draw, where they draw it, page by page.
inline QList<std::pair<QPointF, QString>> LinesDrawn(const PreparedReport& report)
{
    QList<std::pair<QPointF, QString>> drawn;
    for (qsizetype p = 0; p < report.pages.size(); ++p)
        BandEngine::ForEachLineOnPaper(report, p, [&drawn](const QPointF& baseline, const QString& line) {
            drawn.append({baseline, line});
        });
    return drawn;
}

// The standard output of a program, or an empty text when it failed.
inline QString Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline QString PdfText(const QString& path)
{
    return Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

// The document's pages as pdftotext reads them (without the layout), separated at form feeds.
inline QStringList PdfPages(const QString& path)
{
    QStringList pages = Run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).split(QChar('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

inline QString PdfInfo(const QString& path)
{
    return Run(QStringLiteral("pdfinfo"), {path});
}

} // namespace reportfixtures
