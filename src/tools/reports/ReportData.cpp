#include "tools/reports/ReportData.h"

#include "store/EntryStore.h"
#include "store/StoreError.h"

EntryReportData::EntryReportData(EntryStore& store) : m_store(store)
{
    m_store.OpenXMLData();
    // A file that cannot be read reads as one without entries; its report would be empty, not
    // the user's entries.
    if (m_store.File().IsDamaged()) {
        m_store.CloseXMLData();
        throw StoreError(QStringLiteral("The data file %1 could not be read.").arg(m_store.DataFile()));
    }
    Reset();
}

EntryReportData::~EntryReportData()
{
    m_store.CloseXMLData();
}

void EntryReportData::Reset()
{
    RecordIndex = -1;
    RecordCount = m_store.ReadXMLCount();
    m_readIndex = -1;
}

QString EntryReportData::dsDataGetValue(const QString& varName)
{
    // The engine asks for several fields of one entry in a row: the entry is read once for them.
    if (m_readIndex != RecordIndex) {
        m_store.ReadXMLData(RecordIndex, CurrentEntry, true);
        m_readIndex = RecordIndex;
    }
    if (varName == QLatin1String("Name"))
        return CurrentEntry.name;
    if (varName == QLatin1String("Folder"))
        return CurrentEntry.folder;
    if (varName == QLatin1String("URL"))
        return CurrentEntry.website;
    if (varName == QLatin1String("Pass"))
        return PassLines(CurrentEntry.pass);
    return QString();
}

QString EntryReportData::PassLines(const QString& pass)
{
    QString lines = pass;
    lines.replace(QLatin1Char('|'), QLatin1String("\r\n"));
    return lines;
}
