// The program's start and end as the window sees them: the settings read when the window is made,
// the data file chosen once it shows (the last file, else the documents folder's default file,
// else a first file from the template with the first-password page), and the settings, lists and
// window placement kept when it closes.
#pragma once

#include <QString>

class FileCommands;
class MainView;
class QWidget;
class Session;

class StartUp
{
public:
    StartUp(Session& session, MainView& view, FileCommands& files, QWidget* window);

    // Reads the settings into the session; their problems are told.
    void ReadSettings();
    // A file the program was started with: the first show opens it in place of the file the
    // settings name.
    void SetFileToOpen(const QString& path) { m_fileToOpen = path; }
    // After the window has shown: the list of the file given at start, else of the file the settings
    // name, or the start of a first file.
    void WMAfterShow();
    // Keeps the lists, the settings and the window's placement; each step on its own, so that one
    // failing does not stop the others. At the end of the desktop session nothing is told: a
    // message box would hold up the log-out.
    void SaveAtClose(bool endingSession);

private:
    Session& m_session;
    MainView& m_view;
    FileCommands& m_files;
    QWidget* m_window;
    QString m_fileToOpen;
};
