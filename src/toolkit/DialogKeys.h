// Enter and Esc as a dialog's buttons take them: the focused button first, then the others (the
// cancel button takes Esc, the default button Enter), unless the focused control uses Enter itself.
#pragma once

#include <QObject>

class QKeyEvent;
class QWidget;

// A control that takes part in the dialog keys, as the program's buttons do.
class DialogKeyTarget
{
public:
    virtual ~DialogKeyTarget() = default;
    // True when the control acted on the key; focused tells whether it has the keyboard focus.
    virtual bool DialogKey(QKeyEvent* event, bool focused) = 0;
};

// Enter (either key) or Esc.
bool IsDialogKey(const QKeyEvent* event);

// True when the focused control uses Enter itself: a text box of several lines that takes typing,
// a grid cell being edited, a combo box with its list open, a standard push button.
bool KeepsEnter(const QWidget* focused);

// Offers the key to the dialog-key controls inside scope, the focused one first; true when one
// acted. Enter is offered to the focused one only while it keeps Enter itself.
bool OfferDialogKey(QWidget* scope, QWidget* focused, QKeyEvent* event);

// Gives the controls of a page the dialog keys that a dialog gives its own, for a page of a window
// that is no dialog: the keys pressed while the focus is inside the page, as they reach the focused
// control, before it sees them. Lives as long as the page it is made for.
class DialogKeyScope : public QObject
{
    Q_OBJECT

public:
    explicit DialogKeyScope(QWidget* scope);
    ~DialogKeyScope() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_scope;
};
