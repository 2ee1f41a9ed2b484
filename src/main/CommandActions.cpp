/*
 * Turns each command-table row into a disabled QAction named after the row, whose trigger calls
 * Run with that name. Bind stores the handler and SetAllowed stores the rules' verdict, and each
 * change recomputes the action's enabled state from both.
 */
#include "main/CommandActions.h"

#include "store/StoreError.h"

#include <QAction>

namespace {

void SetActionHint(QAction* action, const QString& hint)
{
    action->setToolTip(hint);
    action->setStatusTip(hint);
    action->setWhatsThis(hint);
}

} // namespace

CommandActions::CommandActions(QObject* parent) : QObject(parent)
{
    for (const CommandRow& row : CommandTable::Rows()) {
        auto* action = new QAction(row.caption, this);
        // Kept whole on a button: the text a button shows would otherwise lose its "...".
        action->setIconText(row.caption);
        action->setObjectName(row.name);
        SetActionHint(action, row.Hint());
        // Nothing is built until its handler is bound.
        action->setEnabled(false);
        const QString name = row.name;
        connect(action, &QAction::triggered, this, [this, name] { Run(name); });
        m_actions.insert(row.name, action);
    }
}

QAction* CommandActions::Action(const QString& name) const
{
    return m_actions.value(name, nullptr);
}

void CommandActions::Bind(const QString& name, std::function<void()> handler)
{
    // Names without an action are ignored, so no handler is stored for a command the table lacks.
    if (!m_actions.contains(name))
        return;
    m_handlers.insert(name, std::move(handler));
    UpdateEnabled(name);
}

void CommandActions::SetAllowed(const QStringList& names, bool allowed)
{
    for (const QString& name : names) {
        m_allowed.insert(name, allowed);
        UpdateEnabled(name);
    }
}

void CommandActions::UpdateEnabled(const QString& name)
{
    // A command with no verdict yet counts as allowed, so a bound command is enabled until
    // SetAllowed says otherwise.
    if (QAction* action = m_actions.value(name))
        action->setEnabled(Built(name) && m_allowed.value(name, true));
}

bool CommandActions::Run(const QString& name)
{
    QAction* action = m_actions.value(name);
    if (action == nullptr || !action->isEnabled() || !Built(name))
        return false;
    // Without a busy guard this check is skipped.
    if (m_busy && m_busy() && name != QLatin1String("btnExit"))
        return false;
    const std::function<void()> handler = m_handlers.value(name);
    const CommandRow* row = CommandTable::Find(name);
    try {
        // Only rows marked RunsNestedLoop go through runBusy, and only when a guard was set.
        if (m_runBusy && row != nullptr && row->Has(RunsNestedLoop))
            m_runBusy(handler);
        else
            handler();
    } catch (const StoreError& error) {
        // Store errors become Failed and the run still counts as done; any other exception leaves
        // Run.
        emit Failed(error.message());
    }
    return true;
}

void CommandActions::SetCaption(const QString& name, const QString& caption, const QString& hint)
{
    if (QAction* action = m_actions.value(name)) {
        action->setText(caption);
        action->setIconText(caption);
        SetActionHint(action, hint);
    }
}
