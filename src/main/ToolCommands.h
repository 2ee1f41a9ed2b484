// The commands that open a tool or a help page: the checks of the entries (duplicates, ping, dead
// links), the privacy cleaner, the options, report, export and import (the last three after the
// master password is typed again), backup and restore, the password generator, capture flash,
// help, about, the update check, the maker's pages and the screen saver.
#pragma once

#include "tools/import/TcsToolsImport.h"

#include <QObject>

class CommandActions;
class DesktopPrograms;
class MainView;
class Session;
class TrayAndHotKeys;

class ToolCommands : public QObject
{
    Q_OBJECT

public:
    // The screensaver is started through `programs`.
    ToolCommands(Session& session, MainView& view, TrayAndHotKeys& hotKeys, DesktopPrograms& programs,
                 QObject* parent = nullptr);

    void Bind(CommandActions& commands);

    // The options dialog with the window's eight values; the hot keys are stored and registered
    // again whatever the answer.
    void btnGeneralClick();
    // Asks for the master password for the report, the export or the import; the tool follows
    // when it is accepted.
    void AskForTool(int action);
    // A check of the entries (ping, dead links, duplicates), then the lists read again: the
    // checks stamp and delete entries.
    void RunEntryCheck(void (*show)(Session&));
    void btnDBackupClick();
    void btnDRestoreClick();
    void btnPrivacyClick();

private:
    void RunPendingTool(int action);

    Session& m_session;
    MainView& m_view;
    TrayAndHotKeys& m_hotKeys;
    DesktopPrograms& m_programs;
    // What the import tool keeps from one opening to the next while the program runs.
    ImportKeptValues m_importKept;
};
