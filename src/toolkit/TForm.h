// The base of every dialog: what the program's forms expect of their form class. A modal result
// that closes the form when set, keys seen by the form before its controls (on press and on
// release, whichever control has the focus), a tag and a help topic.
#pragma once

#include "toolkit/DialogKeys.h"

#include <QDialog>
#include <QString>

class QKeyEvent;

// Modal results, with the values the forms compare against.
enum ModalResultCode
{
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};

class TForm : public QDialog
{
    Q_OBJECT

public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    // The usual set-up of a fixed-size dialog: its name, caption and client size, a dialog border
    // without resizing, and keys seen by the form first.
    void SetUpDialog(const QString& name, const QString& caption, int width, int height);

    int ModalResult() const { return m_modalResult; }
    // Stores the result; a result other than mrNone ends the modal loop with it.
    void SetModalResult(int result);
    // Runs the form modally and returns its modal result (mrCancel when closed otherwise).
    int ShowModal();

    int Tag = 0;
    QString HelpTopic;
    // The form sees key presses and releases before the control that has the focus.
    bool KeyPreview = false;

    // Sets a "short|long" hint: the short part as the tool tip, the long part as the status and
    // What's This text (the whole text for both when there is no "|").
    static void SetHint(QWidget* widget, const QString& hint);
    static QString ShortHint(const QString& hint);
    static QString LongHint(const QString& hint);

protected:
    // Key handlers of the form; true when the key was handled and must not reach the control.
    virtual bool FormKeyDown(QKeyEvent* event);
    virtual bool FormKeyUp(QKeyEvent* event);
    // Whether the form may close (the close box, SetModalResult); may change the result.
    virtual bool FormCloseQuery();
    // Offers Enter or Esc to the form's dialog-key controls (OfferDialogKey); true when one acted.
    bool DispatchDialogKey(QKeyEvent* event);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    int m_modalResult = mrNone;
};
