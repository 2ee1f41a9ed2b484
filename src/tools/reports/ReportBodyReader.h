// The pages of a report file's body, as ReportFile writes them, read without trusting what the body
// declares: every count is weighed against what the body's remaining bytes can hold, against the
// limits and against what a page of the report's paper can show before anything is reserved for
// it, and every text before it is read.
#pragma once

#include "tools/reports/BandEngine.h"
#include "tools/reports/PageCapacity.h"
#include "tools/reports/ReportFile.h"

#include <QDataStream>
#include <QString>
#include <optional>

class QIODevice;

class ReportBodyReader
{
public:
    // body: positioned at the body's first byte; its size is the body's size.
    ReportBodyReader(QIODevice& body, const ReportLimits& limits);

    // The report, read up to the body's last byte; nothing when the body is no whole report or
    // declares more than it or the limits allow.
    std::optional<PreparedReport> Read();
    // Why the body was refused, in the user's words; empty when it was merely damaged.
    const QString& Refusal() const { return m_refusal; }

    // What one item of a kind takes at least in the body, and in memory once read.
    struct Kind
    {
        const char* plural;
        qint64 leastBytes;
        qint64 memoryBytes;
    };

private:
    bool good() const;
    void refuse(const QString& why);
    // A count of items of the kind that the rest of the body can hold and the limits allow, their
    // memory reckoned; 0 once the body was refused.
    quint32 count(const Kind& kind);
    // Adds more to what the page read holds of a kind (what names it); false, the body refused, once
    // it holds more than its paper can show.
    bool hold(qint64& held, qint64 more, const char* what);
    bool holdLines(quint32 lines, const PageCapacity::LineRange& onPaper);
    bool reckon(qint64 memoryBytes);
    qreal number();
    QRectF rect();
    // A text; a line that falls on the paper has its characters counted among the page's.
    QString text(bool onPaper = false);

    QIODevice& m_device;
    QDataStream m_in;
    ReportLimits m_limits;
    qint64 m_memory = 0;
    // What a page of the report's paper can show, and what the page read holds (its number from 1).
    std::optional<PageCapacity> m_capacity;
    int m_page = 0;
    struct PageHolds
    {
        qint64 rows = 0;
        qint64 cells = 0;
        qint64 linesOnPaper = 0;
        // As PageCapacity counts them.
        qint64 characters = 0;
    } m_holds;
    bool m_refused = false;
    QString m_refusal;
};
