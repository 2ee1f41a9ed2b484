#include "store/Settings.h"

#include "cipher/DataFileCipher.h"
#include "platform/IniFile.h"
#include "platform/SpecialFolders.h"
#include "store/DataFile.h"
#include "store/StoreError.h"
#include "store/ValueConversions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString productFolder(const QString& parent)
{
    if (parent.isEmpty())
        return {};
    // The whole path: a fresh desktop account may not have its documents folder yet.
    const QString folder = AddTrailingSlash(parent) + QStringLiteral("Quillaby/");
    QDir().mkpath(folder);
    return folder;
}

// The flag conversion, where a value that is neither a number nor True/False counts as False
// rather than stopping the start-up.
bool lenientFlag(const QString& text)
{
    try {
        return TextToFlag(text);
    } catch (const ConversionError&) {
        return false;
    }
}

bool isWritableFile(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && (info.permissions() & QFileDevice::WriteOwner);
}

} // namespace

QString GetProductAppDataDir()
{
    return productFolder(SpecialFolderPath(SpecialFolder::AppData));
}

QString GetProductDocumentsDir()
{
    return productFolder(SpecialFolderPath(SpecialFolder::Documents));
}

QString GetOptionsIniPath()
{
    const QString path = GetProductAppDataDir() + QStringLiteral("options.ini");
    EnsureUnicodeFile(path);
    return path;
}

QString GetPortableIniPath()
{
    // Only looked for, never made: an empty switch selects nothing, and a start must not leave a
    // file behind in whatever folder the program was started from.
    return AddTrailingSlash(QDir::currentPath()) + QStringLiteral("qvk.ini");
}

QString GetSpecialFolder(int csidl)
{
    switch (csidl) {
    case 0x00: // desktop
    case 0x10: // desktop directory
        return SpecialFolderPath(SpecialFolder::Desktop);
    case 0x02:
        return SpecialFolderPath(SpecialFolder::Programs);
    case 0x05:
        return SpecialFolderPath(SpecialFolder::Documents);
    case 0x06:
        return SpecialFolderPath(SpecialFolder::Favorites);
    case 0x07:
        return SpecialFolderPath(SpecialFolder::Startup);
    case 0x08:
        return SpecialFolderPath(SpecialFolder::Recent);
    case 0x1A:
        return SpecialFolderPath(SpecialFolder::AppData);
    case 0x1C:
        return SpecialFolderPath(SpecialFolder::LocalAppData);
    case 0x20:
        return SpecialFolderPath(SpecialFolder::InternetCache);
    case 0x21:
        return SpecialFolderPath(SpecialFolder::Cookies);
    case 0x22:
        return SpecialFolderPath(SpecialFolder::History);
    default:
        return {};
    }
}

QString GetAppDataPath()
{
    return AddTrailingSlash(GetSpecialFolder(0x1A));
}

QString GetMyDocumentsPath()
{
    return AddTrailingSlash(GetSpecialFolder(0x05));
}

QString GetFavoritesPath()
{
    return AddTrailingSlash(GetSpecialFolder(0x06));
}

QStringList MainSettings::ReadWriteINI(bool read)
{
    if (!read) {
        IniFile ini(GetOptionsIniPath());
        // Every value is tried, so that one that fails does not cost the others.
        bool saved = ini.WriteString("Checks", "StartMinimized", StartMinimized ? "1" : "0");
        saved &= ini.WriteString("Checks", "StartMinimizedAfterBookmark", MinimizeAfterLogon ? "1" : "0");
        saved &= ini.WriteString("Checks", "DontTrack", FlagToText(DontTrack));
        saved &= ini.WriteString("data", "lastfile", DataFile);
        saved &= ini.WriteString("Last", "Name", LastName);
        saved &= ini.WriteString("Last", "URL", LastURL);
        saved &= ini.WriteString("EXE1", "EXE1", FlagToText(UseExternalExplorer));
        saved &= ini.WriteString("EXE1", "EXE2", ExplorerExe);
        saved &= ini.WriteString("EXE1", "EXE3", ExplorerParams);
        if (saved)
            return {};
        return {QStringLiteral("The settings could not all be saved to \"%1\".").arg(ini.path())};
    }

    Portable = false;
    QString source;
    if (!PortableIniPath.isEmpty() && isWritableFile(PortableIniPath)) {
        const IniFile portable(PortableIniPath);
        Portable = portable.ReadString("qvk", "usb", "false").toUpper() == QLatin1String("TRUE");
    }
    source = Portable ? PortableIniPath : GetOptionsIniPath();
    const IniFile ini(source);

    // In portable mode the data lives beside qvk.ini unless the file names another one.
    const QString portableData =
        QFileInfo(PortableIniPath).absolutePath() + QStringLiteral("/Data/data.qvkx");
    DataFile = ini.ReadString("data", "lastfile", QString());
    if (Portable && DataFile.isEmpty())
        DataFile = portableData;
    StartMinimized = ini.ReadString("Checks", "StartMinimized", "0") == QLatin1String("1");
    MinimizeAfterLogon = ini.ReadString("Checks", "StartMinimizedAfterBookmark", "0") == QLatin1String("1");
    DontTrack = lenientFlag(ini.ReadString("Checks", "DontTrack", "0"));
    LastName = ini.ReadString("Last", "Name", QString());
    LastURL = ini.ReadString("Last", "URL", QString());
    UseExternalExplorer = lenientFlag(ini.ReadString("EXE1", "EXE1", "0"));
    ExplorerExe = ini.ReadString("EXE1", "EXE2", QString());
    ExplorerParams = ini.ReadString("EXE1", "EXE3", QString());
    QStringList notices;
    const QString builtIn = QString::fromLatin1(dec::kDefaultDataFileKeyPhrase);
    KeyPhrase = ini.ReadString("data", "keyphrase", builtIn);
    const QString problem = ::DataFile::KeyPhraseProblem(KeyPhrase);
    if (!problem.isEmpty()) {
        // A file enciphered under another phrase then reads as damaged and is never written over.
        notices << QStringLiteral("The setting [data] keyphrase in \"%1\" %2, which the data file's cipher "
                                  "cannot take. The built-in key phrase is used instead.")
                       .arg(source, problem);
        KeyPhrase = builtIn;
    }
    return notices;
}
