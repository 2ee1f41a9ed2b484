// The commands that open a tool or a help page: the options, the report (after the master password
// is typed again), the password generator, web capture's flash, help, about, the update check, the
// maker's pages and the screen saver.
#pragma once

#include <QObject>

class CommandActions;
class Session;
class TrayAndHotKeys;

class ToolCommands : public QObject
{
    Q_OBJECT

public:
    ToolCommands(Session& session, TrayAndHotKeys& hotKeys, QObject* parent = nullptr);

    void Bind(CommandActions& commands);

    // The options dialog with the window's eight values; the hot keys are stored and registered
    // again whatever the answer.
    void btnGeneralClick();
    // Asks for the master password; the report follows when it is accepted.
    void btnReportClick();

private:
    void RunPendingTool(int action);

    Session& m_session;
    TrayAndHotKeys& m_hotKeys;
};
