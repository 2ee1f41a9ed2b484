#include "toolkit/DialogKeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace {

bool IsEnter(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// A box of several lines starts a new line on Enter; a read-only one has no use for it unless it
// follows links from the keyboard.
template <typename TextBox>
bool TextBoxKeepsEnter(const TextBox* box)
{
    return !box->isReadOnly() || (box->textInteractionFlags() & Qt::LinksAccessibleByKeyboard);
}

} // namespace

bool IsDialogKey(const QKeyEvent* event)
{
    return IsEnter(event) || event->key() == Qt::Key_Escape;
}

bool KeepsEnter(const QWidget* focused)
{
    if (focused == nullptr)
        return false;
    if (const auto* box = qobject_cast<const QPlainTextEdit*>(focused))
        return TextBoxKeepsEnter(box);
    if (const auto* box = qobject_cast<const QTextEdit*>(focused))
        return TextBoxKeepsEnter(box);
    if (const auto* combo = qobject_cast<const QComboBox*>(focused))
        return combo->view() != nullptr && combo->view()->isVisible();
    if (qobject_cast<const QPushButton*>(focused))
        return true;
    // A cell's editor lives inside its grid: Enter ends the cell.
    for (const QWidget* outer = focused->parentWidget(); outer != nullptr; outer = outer->parentWidget()) {
        if (qobject_cast<const QAbstractItemView*>(outer))
            return true;
    }
    return false;
}

bool OfferDialogKey(QWidget* scope, QWidget* focused, QKeyEvent* event)
{
    if (auto* target = dynamic_cast<DialogKeyTarget*>(focused); target && target->DialogKey(event, true))
        return true;
    if (IsEnter(event) && KeepsEnter(focused))
        return false;
    for (QWidget* child : scope->findChildren<QWidget*>()) {
        if (child == focused || !child->isVisible() || !child->isEnabled())
            continue;
        if (auto* target = dynamic_cast<DialogKeyTarget*>(child); target && target->DialogKey(event, false))
            return true;
    }
    return false;
}

DialogKeyScope::DialogKeyScope(QWidget* scope) : QObject(scope), m_scope(scope)
{
    // Application-wide, as a dialog's own key preview: some controls keep keys to themselves.
    qApp->installEventFilter(this);
}

DialogKeyScope::~DialogKeyScope()
{
    qApp->removeEventFilter(this);
}

bool DialogKeyScope::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    // A key that the focused control ignores travels on to its parents and passes here again; only
    // its first delivery counts.
    QWidget* focused = QApplication::focusWidget();
    if (watched != focused || focused == nullptr || !m_scope->isVisible() || !m_scope->isAncestorOf(focused))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    return IsDialogKey(key) && OfferDialogKey(m_scope, focused, key);
}
