/*
 * Wraps IniFile for one section: each method makes its own IniFile for the path, and the list
 * methods are built on the string and integer ones.
 */
#include "tools/ToolSettings.h"

#include "platform/IniFile.h"

ToolSettings::ToolSettings(const QString& iniPath, const QString& section)
    : m_iniPath(iniPath), m_section(section)
{
}

QString ToolSettings::ReadString(const QString& key, const QString& defaultValue) const
{
    return IniFile(m_iniPath).ReadString(m_section, key, defaultValue);
}

int ToolSettings::ReadInteger(const QString& key, int defaultValue) const
{
    return IniFile(m_iniPath).ReadInteger(m_section, key, defaultValue);
}

bool ToolSettings::WriteString(const QString& key, const QString& value) const
{
    IniFile ini(m_iniPath);
    return ini.WriteString(m_section, key, value);
}

bool ToolSettings::WriteInteger(const QString& key, int value) const
{
    IniFile ini(m_iniPath);
    return ini.WriteInteger(m_section, key, value);
}

QStringList ToolSettings::ReadList(const QString& countKey, const QString& itemKey) const
{
    QStringList items;
    const int count = ReadInteger(countKey, 0);
    // A missing count gives an empty list and a missing item an empty string; itemKey LastPath
    // yields the keys LastPath0, LastPath1, and so on.
    for (int i = 0; i < count; ++i)
        items << ReadString(itemKey + QString::number(i), QString());
    return items;
}

bool ToolSettings::WriteList(const QString& countKey, const QString& itemKey, const QStringList& items) const
{
    bool written = WriteInteger(countKey, int(items.size()));
    for (int i = 0; i < items.size(); ++i)
        written = WriteString(itemKey + QString::number(i), items.at(i)) && written;
    return written;
}
