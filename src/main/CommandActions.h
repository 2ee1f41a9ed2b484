// The window's commands as actions, one per row of the command table, shared by the ribbon's
// buttons, the grid's menu and the keyboard shortcuts. A command is built when a handler is bound
// to it; its action is enabled when it is built and the file and lock rules allow it. Running a
// command goes through one door: refused while its action is disabled, and while a command with a
// nested event loop is under way (Exit excepted, which waits for it).
#pragma once

#include "app/CommandTable.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

class QAction;

class CommandActions : public QObject
{
    Q_OBJECT

public:
    explicit CommandActions(QObject* parent = nullptr);

    // nullptr when no command has the name.
    QAction* Action(const QString& name) const;
    // Makes the command built: Run calls the handler.
    void Bind(const QString& name, std::function<void()> handler);
    bool Built(const QString& name) const { return m_handlers.contains(name); }
    // The file and lock rules' verdict for the commands.
    void SetAllowed(const QStringList& names, bool allowed);
    // Tells whether a command with a nested event loop is under way, and runs such a command
    // marked as under way.
    void SetBusyGuard(std::function<bool()> busy, std::function<void(const std::function<void()>&)> runBusy)
    {
        m_busy = std::move(busy);
        m_runBusy = std::move(runBusy);
    }
    // Runs a command as a click or a shortcut would; false when it was refused.
    bool Run(const QString& name);
    // The caption and the first line of the hint, as a lock state or a toggle leaves them.
    void SetCaption(const QString& name, const QString& caption, const QString& hint);

signals:
    // A command could not read or write the data file: the message to show.
    void Failed(const QString& message);

private:
    void UpdateEnabled(const QString& name);

    QHash<QString, QAction*> m_actions;
    QHash<QString, std::function<void()>> m_handlers;
    QHash<QString, bool> m_allowed;
    std::function<bool()> m_busy;
    std::function<void(const std::function<void()>&)> m_runBusy;
};
