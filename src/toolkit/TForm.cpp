#include "toolkit/TForm.h"

#include <QApplication>
#include <QKeyEvent>

TForm::TForm(QWidget* parent) : QDialog(parent)
{
    // Installed once for the form's life: an application filter installed while an event is being
    // filtered would make Qt run every filter again for that event.
    qApp->installEventFilter(this);
}

TForm::~TForm()
{
    qApp->removeEventFilter(this);
}

void TForm::SetUpDialog(const QString& name, const QString& caption, int width, int height)
{
    setObjectName(name);
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(width, height);
    KeyPreview = true;
}

void TForm::SetModalResult(int result)
{
    m_modalResult = result;
    if (result != mrNone)
        done(result);
}

int TForm::ShowModal()
{
    m_modalResult = mrNone;
    exec();
    return m_modalResult == mrNone ? mrCancel : m_modalResult;
}

void TForm::SetHint(QWidget* widget, const QString& hint)
{
    widget->setToolTip(ShortHint(hint));
    widget->setStatusTip(LongHint(hint));
    widget->setWhatsThis(LongHint(hint));
}

QString TForm::ShortHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.left(bar);
}

QString TForm::LongHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? hint : hint.mid(bar + 1);
}

bool TForm::FormKeyDown(QKeyEvent*)
{
    return false;
}

bool TForm::FormKeyUp(QKeyEvent*)
{
    return false;
}

bool TForm::FormCloseQuery()
{
    return true;
}

bool TForm::DispatchDialogKey(QKeyEvent* event)
{
    return OfferDialogKey(this, focusWidget(), event);
}

bool TForm::eventFilter(QObject* watched, QEvent* event)
{
    // The application-wide filter lets the form see keys whichever of its controls has the focus,
    // including controls that keep keys to themselves. A key that a control ignores travels on to
    // its parents and passes here again; only its first delivery counts.
    const bool isKey = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (!isKey)
        return QDialog::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != this || !isVisible())
        return false;
    QWidget* focused = focusWidget();
    if (widget != (focused ? focused : this))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::KeyRelease)
        return KeyPreview && FormKeyUp(key);
    if (KeyPreview && FormKeyDown(key))
        return true;
    return IsDialogKey(key) && DispatchDialogKey(key);
}

void TForm::keyPressEvent(QKeyEvent* event)
{
    // Esc and Enter are the form's own business (FormKeyUp, default buttons), not QDialog's.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm::done(int result)
{
    if (!FormCloseQuery()) {
        m_modalResult = mrNone;
        return;
    }
    if (m_modalResult == mrNone)
        m_modalResult = result == QDialog::Accepted ? mrOk : result == QDialog::Rejected ? mrCancel : result;
    QDialog::done(result);
}
