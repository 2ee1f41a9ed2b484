// The entries a report walks, as the report engine asks for them: a position moved by first, next
// and prior, the end test, and the value of a named field of the entry at the position.
#pragma once

#include "store/caBlock.h"

#include <QString>

class EntryStore;

class ReportDataSet
{
public:
    virtual ~ReportDataSet() = default;
    virtual void dsDataFirst() = 0;
    virtual void dsDataNext() = 0;
    virtual void dsDataPrior() = 0;
    virtual bool dsDataCheckEOF() = 0;
    virtual QString dsDataGetValue(const QString& varName) = 0;
};

// Every entry of the data file, private ones included, in the file's order. The store's document
// is kept open for the life of the object, so each value asked for needs no file access.
class EntryReportData : public ReportDataSet
{
public:
    // Raises StoreError when the data file cannot be read (a damaged file included).
    explicit EntryReportData(EntryStore& store);
    ~EntryReportData() override;
    EntryReportData(const EntryReportData&) = delete;
    EntryReportData& operator=(const EntryReportData&) = delete;

    // Before a run: the position before the first entry and the number of entries.
    void Reset();

    void dsDataFirst() override { RecordIndex = 0; }
    void dsDataNext() override { ++RecordIndex; }
    void dsDataPrior() override { --RecordIndex; }
    bool dsDataCheckEOF() override { return RecordIndex >= RecordCount; }
    // "Name", "Folder", "URL", and "Pass" (the log-on field list, one item a line); any other
    // name, "ID" included, has no value. Raises StoreError when the entry cannot be read.
    QString dsDataGetValue(const QString& varName) override;

    // The field list with each item separator replaced by a line break.
    static QString PassLines(const QString& pass);

    int RecordIndex = -1;
    int RecordCount = 0;

private:
    EntryStore& m_store;
    caBlock CurrentEntry;
    int m_readIndex = -1;
};
