/*
 * Builds the white, stay-on-top message dialog and the dialog service the program uses for notices
 * and yes/no questions. InitMsg chooses the question or information picture, the button captions
 * and the two rich-text lines, and focuses the button that answers by default. The buttons,
 * Escape, Ctrl+W and the countdown all end in close, and FormCloseQuery turns a result still at 0
 * into 2. Each service call makes a dialog on the stack, runs it with exec and reads ResultCode
 * before the dialog is destroyed.
 */
#include "toolkit/TxwbCoreMsg.h"

#include "toolkit/DialogService.h"
#include "toolkit/TvaButton.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QTimer>

namespace {

// Both message lines share left edge and size and differ only in top: 10 + 95 = 105 leaves one
// pixel before the second line at 106.
QLabel* makeMessageLine(QWidget* parent, const char* name, int top)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(153, top, 420, 95);
    // Rich text so markup in the lines is rendered, and selectable so parts can be copied by mouse
    // or keyboard.
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

// Both pictures sit at the same spot and start hidden; InitMsg shows exactly one of them.
QLabel* makePicture(QWidget* parent, const char* name, QStyle::StandardPixmap icon)
{
    auto* picture = new QLabel(parent);
    picture->setObjectName(QLatin1String(name));
    picture->setGeometry(9, 20, 128, 128);
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(parent->style()->standardIcon(icon).pixmap(128, 128));
    picture->hide();
    return picture;
}

TvaButton* makeButton(QWidget* parent, const char* name, int left, int width, const QString& caption)
{
    TvaButton* button = TvaButton::Make(parent, QLatin1String(name), caption);
    button->setGeometry(left, 5, width, 27);
    return button;
}

} // namespace

TxwbCoreMsg::TxwbCoreMsg(QWidget* parent) : TForm(parent)
{
    setObjectName(QStringLiteral("xwbCoreMsg"));
    setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(594, 244);
    KeyPreview = true;
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setFont(QFont(QStringLiteral("Arial"), 10));

    imQuest = makePicture(this, "imQuest", QStyle::SP_MessageBoxQuestion);
    imInfo = makePicture(this, "imInfo", QStyle::SP_MessageBoxInformation);
    msg1a = makeMessageLine(this, "msg1a", 10);
    msg1b = makeMessageLine(this, "msg1b", 106);

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    // A 38-pixel strip along the bottom edge: 244 − 38 = 206.
    pnlBottom->setGeometry(0, 244 - 38, 594, 38);
    // Yes at 255, OK at 339 (255 + 80 + 4) and Copy at 423 (339 + 80 + 4), which ends at 591
    // inside the 594-pixel-wide panel.
    btnOK1 = makeButton(pnlBottom, "btnOK1", 255, 80, QStringLiteral("&Yes"));
    btnOK = makeButton(pnlBottom, "btnOK", 339, 80, QStringLiteral("&OK"));
    btnCopy = makeButton(pnlBottom, "btnCopy", 423, 168, QStringLiteral("&Copy to Clipboard"));
    btnCopy->setFont(QFont(QStringLiteral("Arial"), 8));
    // Shown by InitMsg only in question mode.
    btnOK1->hide();
    setTabOrder(btnOK1, btnOK);
    setTabOrder(btnOK, btnCopy);
    connect(btnOK1, &QAbstractButton::clicked, this, &TxwbCoreMsg::btnOK1Click);
    connect(btnOK, &QAbstractButton::clicked, this, &TxwbCoreMsg::btnOKClick);
    connect(btnCopy, &QAbstractButton::clicked, this, &TxwbCoreMsg::btnCopyClick);

    time = new QTimer(this);
    time->setObjectName(QStringLiteral("time"));
    // One tick per second; starting from 59, the 59th tick closes the dialog.
    time->setInterval(1000);
    connect(time, &QTimer::timeout, this, &TxwbCoreMsg::timeTimer);
    FormCreate();
}

void TxwbCoreMsg::FormCreate()
{
    imQuest->hide();
    imInfo->hide();
    imQuest->move(9, 20);
    imInfo->move(9, 20);
    // The countdown starts at construction, not when exec is called.
    m_countdown = 59;
    time->start();
}

void TxwbCoreMsg::InitMsg(const QString& title, const QString& line1, const QString& line2, int mode)
{
    m_mode = mode;
    const bool question = mode == Question;
    imInfo->setVisible(!question);
    imQuest->setVisible(question);
    setWindowTitle(title.isEmpty() ? QApplication::applicationDisplayName() : title);
    btnOK1->setVisible(question);
    if (question) {
        // In question mode the OK button becomes No; notice mode keeps the captions the
        // constructor gave.
        btnOK1->setText(QStringLiteral("&Yes"));
        btnOK->setText(QStringLiteral("&No"));
    }
    msg1a->setText(line1);
    msg1b->setText(line2);
    (question ? btnOK1 : btnOK)->setFocus();
}

void TxwbCoreMsg::btnOK1Click()
{
    // 1 is the only result that AskYesNo reads as yes.
    m_resultCode = 1;
    close();
}

void TxwbCoreMsg::btnOKClick()
{
    m_resultCode = 2;
    close();
}

void TxwbCoreMsg::btnCopyClick()
{
    // The lines are copied as they were set, markup included, joined by a carriage return and line
    // feed.
    QApplication::clipboard()->setText(msg1a->text() + QStringLiteral("\r\n") + msg1b->text());
}

void TxwbCoreMsg::timeTimer()
{
    // Decrement before the test: 59 ticks bring the count to 0, about 59 seconds after creation.
    if (--m_countdown <= 0)
        close();
}

bool TxwbCoreMsg::FormKeyUp(QKeyEvent* event)
{
    const bool ctrlW = event->key() == Qt::Key_W && (event->modifiers() & Qt::ControlModifier);
    if (ctrlW || event->key() == Qt::Key_Escape) {
        close();
        return true;
    }
    return false;
}

bool TxwbCoreMsg::FormCloseQuery()
{
    // Closing by Escape, Ctrl+W, the title bar or the countdown leaves the result at 0, so it
    // reads as No/OK.
    if (m_resultCode == 0)
        m_resultCode = 2;
    // Stopping the timer here means no tick reaches a closed dialog.
    time->stop();
    return true;
}

namespace {

// Each call owns a new dialog from its creation to the end of the call.
class MessageDialogService final : public DialogService
{
public:
    bool ShowInfo(const QString& title, const QString& line1, const QString& line2) override
    {
        run(title, line1, line2, TxwbCoreMsg::Notice);
        // Always true, once the user has closed the notice.
        return true;
    }

    int AskYesNo(const QString& title, const QString& line1, const QString& line2) override
    {
        // Any result other than 1 is reported as 2.
        return run(title, line1, line2, TxwbCoreMsg::Question) == 1 ? 1 : 2;
    }

private:
    static int run(const QString& title, const QString& line1, const QString& line2, int mode)
    {
        // The dialog is parented to whatever window is active and blocks in exec until it is
        // closed.
        TxwbCoreMsg dialog(QApplication::activeWindow());
        dialog.InitMsg(title, line1, line2, mode);
        dialog.exec();
        return dialog.ResultCode();
    }
};

} // namespace

DialogService& ProgramDialogService()
{
    // Made on the first call and shared by every later call.
    static MessageDialogService service;
    return service;
}
