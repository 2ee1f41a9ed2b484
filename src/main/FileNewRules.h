// The rules behind the "Create New Database" dialog, free of any window: the checks of its two
// pages, the new-password rules it shares with the main window's first-password page, and the
// recently-used path lists it keeps in options.ini.
#pragma once

#include <QString>
#include <QStringList>

// The control a failed check sends the user back to.
enum class FileNewFocus
{
    None,
    DbPath,
    NewPassword,
    OpenPath,
};

// What the dialog asked for when it closes with OK.
enum FileNewMode
{
    fnmCreate = 0,
    fnmOpen = 1,
    fnmDemo = 2,
};

// The outcome of confirming one page. A notice, when there is one, is shown first; the dialog then
// closes when the page was accepted and stays open, with the focus on `focus`, when it was not.
struct FileNewVerdict
{
    bool accepted = false;
    QString notice;
    FileNewFocus focus = FileNewFocus::None;
    int mode = fnmCreate;
    QString fileName;
};

// "" when the new password may be used, else the notice that says why not. Lengths count the
// characters as typed, without trimming; the two texts must match exactly.
QString CheckNewPassword(const QString& pass, const QString& repeat);

// Page "Create Database". A path that already holds a file is never handed out for creation: the
// verdict is then to open that file (with its own password) and says so in its notice.
FileNewVerdict CheckCreatePage(const QString& dbPath, const QString& pass, const QString& repeat);
// Page "Open an Existing Database": openSelected is the "open a file" choice, otherwise the demo.
FileNewVerdict CheckOpenPage(bool openSelected, const QString& openPath);

// Copies the data-file template onto target, replacing a file there, and leaves the copy readable
// and writable by its owner only. "" when the copy is in place, else the notice that says why not.
QString CopyDataFileTemplate(const QString& templatePath, const QString& target);

// The folder part of a path (up to and including its last "/"); empty for a bare file name.
QString FolderPart(const QString& path);

// The sections of options.ini that keep the two drop-down lists.
extern const QString RecentCreateSection; // "FileNew"
extern const QString RecentOpenSection;   // "FileOpen"
// How many items of a list are written back.
constexpr int RecentFilesKept = 16;

// The values of the section's keys in file order; empty values are skipped.
QStringList ReadRecentFiles(const QString& iniPath, const QString& section);
// Writes the first RecentFilesKept items under the keys "0", "1", ...; other keys of the section
// stay as they are. False when a write failed.
bool WriteRecentFiles(const QString& iniPath, const QString& section, const QStringList& items);
