// A tool's section of the settings file. Every read and every write opens the file afresh, so a
// tool never holds the file or a stale copy of it between two accesses.
#pragma once

#include <QString>
#include <QStringList>

class ToolSettings
{
public:
    ToolSettings(const QString& iniPath, const QString& section);

    QString ReadString(const QString& key, const QString& defaultValue) const;
    int ReadInteger(const QString& key, int defaultValue) const;
    // False when the value could not be written.
    bool WriteString(const QString& key, const QString& value) const;
    bool WriteInteger(const QString& key, int value) const;

    // A list kept as a count key and the keys itemKey0, itemKey1, ... in list order.
    QStringList ReadList(const QString& countKey, const QString& itemKey) const;
    bool WriteList(const QString& countKey, const QString& itemKey, const QStringList& items) const;

private:
    QString m_iniPath;
    QString m_section;
};
