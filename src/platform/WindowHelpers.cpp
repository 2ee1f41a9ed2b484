/*
 * Window services built on Qt widgets: activation and the stay-on-top flag act on one top-level
 * widget, key flushing runs the event loop with a filter that swallows key events, and the
 * modal-dialog functions scan the application's top-level widgets.
 */
#include "platform/WindowHelpers.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QThread>
#include <QWidget>

namespace {

class KeySwallower : public QObject
{
public:
    // Returning true consumes the event, so presses, releases and shortcut overrides reach no
    // widget; every other event passes on.
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            return true;
        default:
            return false;
        }
    }
};

// The pause lets keys still coming from the window system arrive before the queue is drained; the
// filter lives on the stack, so it must be removed before returning.
void dropQueuedKeys()
{
    QThread::msleep(10);
    KeySwallower swallower;
    qApp->installEventFilter(&swallower);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(&swallower);
}

} // namespace

bool ForceForegroundWindow(QWidget* window, bool restore)
{
    if (window == nullptr)
        return false;
    if (restore && window->isMinimized())
        window->showNormal();
    // Already active: nothing is raised and true comes back at once.
    if (window->isActiveWindow())
        return true;
    window->raise();
    window->activateWindow();
    // The window system may refuse activation, so the result is read back, not assumed.
    return window->isActiveWindow();
}

void FlushKeyMessages()
{
    if (qApp == nullptr)
        return;
    // Two passes, each with its pause, also drop keys that arrive during the first.
    dropQueuedKeys();
    dropQueuedKeys();
}

void BrowseForFolder(const QString& title, int flags, QString& path)
{
    // Only the "new dialog style" bit exists on Windows; the desktop's own picker is always that.
    (void)flags;
    path = QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, QString(),
                                             QFileDialog::ShowDirsOnly);
}

bool SetWindowTopmost(QWidget* window, bool onTop)
{
    if (window == nullptr || !window->isWindow())
        return false;
    // No change asked for: setWindowFlag is skipped, as it would hide the window.
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return true;
    // Changing the flag re-creates the window: keep where it is and show it again.
    const QRect geometry = window->geometry();
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    window->setGeometry(geometry);
    if (visible)
        window->show();
    return true;
}

QList<QDialog*> ShownModalDialogs()
{
    QList<QDialog*> shown;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog != nullptr && dialog->isVisible() && dialog->isModal())
            shown << dialog;
    }
    return shown;
}

void RejectModalDialogs()
{
    // The list is taken before any dialog is rejected, so dialogs closing meanwhile do not disturb
    // the loop.
    for (QDialog* dialog : ShownModalDialogs())
        dialog->reject();
}
