// Where the program keeps its settings and data, and the main window's own settings.
#pragma once

#include <QString>
#include <QStringList>

// The product folders, with a trailing "/"; each is created (one level) when missing.
QString GetProductAppDataDir();
QString GetProductDocumentsDir();
// "options.ini" in the product data folder, created empty (UTF-16) when missing.
QString GetOptionsIniPath();
// "qvk.ini" in the current folder, the portable-mode switch; it is not created when missing.
QString GetPortableIniPath();

// A shell folder by its Windows folder number (0x1A application data, 5 documents, 6 favorites,
// ...); empty when there is no such folder here.
QString GetSpecialFolder(int csidl);
QString GetAppDataPath();
QString GetMyDocumentsPath();
QString GetFavoritesPath();

// The main window's settings.
struct MainSettings
{
    QString PortableIniPath;
    bool Portable = false;

    QString DataFile;
    bool StartMinimized = false;
    bool MinimizeAfterLogon = false;
    bool DontTrack = false;
    QString LastName; // the capture wizard's name box
    QString LastURL;  // the capture wizard's address box
    bool UseExternalExplorer = false;
    QString ExplorerExe;
    QString ExplorerParams;
    // The phrase the data file is enciphered under; only ever read, with the phrase every
    // existing data file uses as its default. A value the cipher cannot take is refused and the
    // default used in its place.
    QString KeyPhrase;

    // Read: from qvk.ini when it exists, is writable and says [qvk] usb=TRUE, else from
    // options.ini. Write: always to options.ini. Gives a notice for the user for every value that
    // was refused (read) or that could not be saved (write); empty when all went well.
    QStringList ReadWriteINI(bool read);
};
