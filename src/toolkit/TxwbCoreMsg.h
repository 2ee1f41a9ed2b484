// The program's message dialog: a notice (one button) or a yes/no question, two HTML message
// lines, a copy-to-clipboard button, and a countdown that closes it after 59 seconds.
#pragma once

#include "toolkit/TForm.h"

class QLabel;
class QTimer;
class QWidget;
class TvaButton;

class TxwbCoreMsg : public TForm
{
    Q_OBJECT

public:
    enum Mode
    {
        Notice = 1,
        Question = 2,
    };

    explicit TxwbCoreMsg(QWidget* parent = nullptr);

    // Prepares the form for the mode: picture, caption (the application's title when empty),
    // button captions and the two lines, which are shown as HTML.
    void InitMsg(const QString& title, const QString& line1, const QString& line2, int mode);

    // 1 after Yes, 2 after No/OK or any other way of closing; 0 while the dialog is up.
    int ResultCode() const { return m_resultCode; }
    int Countdown() const { return m_countdown; }

    QLabel* msg1a = nullptr;
    QLabel* msg1b = nullptr;
    QLabel* imQuest = nullptr;
    QLabel* imInfo = nullptr;
    QWidget* pnlBottom = nullptr;
    TvaButton* btnOK1 = nullptr;
    TvaButton* btnOK = nullptr;
    TvaButton* btnCopy = nullptr;
    QTimer* time = nullptr;

public slots:
    void btnOK1Click();
    void btnOKClick();
    void btnCopyClick();
    void timeTimer();

protected:
    bool FormKeyUp(QKeyEvent* event) override;
    bool FormCloseQuery() override;

private:
    void FormCreate();

    int m_mode = Notice;
    int m_resultCode = 0;
    int m_countdown = 59;
};
