/*
 * Builds the two password pages shown in the main window. PasswordPage names the data file the
 * session reports and takes the master password in a masked box. It turns its OK and Cancel
 * buttons, and an Enter both pressed and released in the box, into the OkClicked and CancelClicked
 * signals, leaving the check to whoever handles them. Its file label follows the session's page,
 * file and caption changes. FirstPasswordPage collects a new password twice beside a read-only
 * data-file path: Start fills the path and focuses the first box, and StartAgain empties both
 * boxes.
 */
#include "main/PasswordPages.h"

#include "app/Session.h"
#include "toolkit/DialogKeys.h"
#include "toolkit/KeyRepeat.h"
#include "toolkit/PathLabel.h"
#include "toolkit/TForm.h"
#include "toolkit/TvaButton.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Labels made without a name are left unnamed.
QLabel* makeLabel(const QString& text, QWidget* parent, const char* name = nullptr)
{
    auto* label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

TvaButton* makeButton(const QString& caption, const QString& hint, QWidget* parent, const char* name)
{
    return TvaButton::Make(parent, QLatin1String(name), caption, hint);
}

// Echo mode Password masks what is typed.
QLineEdit* makePasswordBox(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

} // namespace

PasswordPage::PasswordPage(Session& session, QWidget* parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("tsB"));
    QWidget* page = this;
    lblLocation = makeLabel(QStringLiteral("Data File Location:"), page, "lblLocation");
    lblFile = new PathLabel(page);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    auto* lblPass = makeLabel(QStringLiteral("&Please enter your Password:"), page, "lblPass");
    edtPass = makePasswordBox(page, "edtPass");
    TForm::SetHint(edtPass, QStringLiteral("Enter your Password"));
    // The & in the label's text makes Alt+P a shortcut that moves focus to the box.
    lblPass->setBuddy(edtPass);
    // Lets eventFilter see the box's Enter presses and releases before the box does.
    edtPass->installEventFilter(this);
    btnOkA = makeButton(QStringLiteral("OK"), QStringLiteral("Accept Password and close this dialog box"),
                        page, "btnOkA");
    btnCancelA = makeButton(QStringLiteral("Cancel"), QStringLiteral("Cancel"), page, "btnCancelA");
    lblInfo = makeLabel(QString(), page, "lblInfo");
    connect(btnOkA, &QAbstractButton::clicked, this, &PasswordPage::OkClicked);
    connect(btnCancelA, &QAbstractButton::clicked, this, &PasswordPage::CancelClicked);
    // The cast lets the PathLabel sit in one initializer list with the plain labels.
    for (QLabel* label : {lblLocation, static_cast<QLabel*>(lblFile), lblPass, lblInfo})
        label->setStyleSheet(QStringLiteral("color: white;"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOkA);
    buttons->addWidget(btnCancelA);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(lblLocation);
    layout->addWidget(lblFile);
    layout->addSpacing(8);
    layout->addWidget(lblPass);
    layout->addWidget(edtPass);
    layout->addLayout(buttons);
    layout->addWidget(lblInfo);
    layout->addStretch();
    layout->setContentsMargins(120, 20, 120, 20);

    // Whichever way the page comes up, and when a refused password brings the previous file back
    // under it or Save As renames the file, it names the file its password is for.
    connect(&m_session, &Session::PageChanged, this, &PasswordPage::ShowDataFile);
    connect(&m_session, &Session::PreviousFileRestored, this, &PasswordPage::ShowDataFile);
    connect(&m_session, &Session::CaptionChanged, this, &PasswordPage::ShowDataFile);
    // Called once now, for the session's state at construction.
    ShowDataFile();
}

// An empty path hides the file label together with its caption.
void PasswordPage::ShowDataFile()
{
    const QString path = m_session.DataFile();
    lblFile->SetPath(path);
    lblLocation->setVisible(!path.isEmpty());
    lblFile->setVisible(!path.isEmpty());
}

QString PasswordPage::Typed() const
{
    return edtPass->text();
}

void PasswordPage::ClearPassword()
{
    edtPass->clear();
}

void PasswordPage::SetInfo(const QString& text)
{
    lblInfo->setText(text);
}

void PasswordPage::FocusPassword()
{
    edtPass->setFocus();
}

// Return and Enter on the box go through the stroke follower; other keys and other events pass on
// as usual.
bool PasswordPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtPass && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Only an Enter pressed here counts: the release of one pressed elsewhere (the Enter
            // that accepted the file dialog, which brought this page up) is no answer yet, nor
            // are the presses and releases the window system repeats while that Enter is held.
            switch (m_enterStroke.Follow(key)) {
            case KeyStroke::Began:
                // The press is not consumed, so it reaches the box.
                return false;
            case KeyStroke::Ended:
                // Only the release that ends a followed stroke counts as OK, and it is consumed.
                emit OkClicked();
                return true;
            default:
                return true;
            }
        }
    }
    // Losing focus makes the follower forget any stroke in progress, so the next Enter in the box
    // is judged from its own press.
    if (watched == edtPass && event->type() == QEvent::FocusOut)
        m_enterStroke.Forget();
    return QWidget::eventFilter(watched, event);
}

FirstPasswordPage::FirstPasswordPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsC"));
    QWidget* page = this;
    edtNew = makePasswordBox(page, "edtNew");
    edtNew2 = makePasswordBox(page, "edtNew2");
    edtData = new QLineEdit(page);
    edtData->setObjectName(QStringLiteral("edtData"));
    edtData->setReadOnly(true);
    btnApply = makeButton(QStringLiteral("Start using Quillaby"),
                          QStringLiteral("Accept Changes and Close this Dialog Box"), page, "btnApply");
    // Marks the apply button as the one Enter presses; DialogKeyScope below supplies the key
    // handling a dialog would.
    btnApply->SetDefault(true);
    // The page is no dialog of its own: it takes Enter for its default button itself.
    new DialogKeyScope(page);
    btnApply->resize(160, 27);
    connect(btnApply, &QAbstractButton::clicked, this, &FirstPasswordPage::ApplyClicked);

    auto* layout = new QVBoxLayout(page);
    // Every text label is white and, unless told otherwise, word-wrapped; the names beside the
    // boxes stay on one line.
    const auto text = [&](const QString& caption, bool wrap = true) {
        QLabel* label = makeLabel(caption, page);
        label->setWordWrap(wrap);
        label->setStyleSheet(QStringLiteral("color: white;"));
        return label;
    };
    layout->addWidget(text(QStringLiteral("Please enter your initial password:")));
    // Each password box beside its name: so the page fits the window at its usual size, and no
    // line of the disclaimer is squeezed and cut.
    auto* boxes = new QGridLayout;
    boxes->addWidget(text(QStringLiteral("New password"), false), 0, 0);
    boxes->addWidget(edtNew, 0, 1);
    boxes->addWidget(text(QStringLiteral("Repeat new password"), false), 1, 0);
    boxes->addWidget(edtNew2, 1, 1);
    // Sits under the boxes in their column, not under the names.
    boxes->addWidget(text(QStringLiteral("(4 Characters Minimum, 16 characters maximum)")), 2, 1);
    layout->addLayout(boxes);
    layout->addWidget(text(QStringLiteral("Data File Location:")));
    layout->addWidget(edtData);
    layout->addWidget(text(QStringLiteral("Disclaimer:")));
    layout->addWidget(text(QStringLiteral(
        "Make sure you use a password which you will not forget. The vendor cannot recover a lost "
        "password. This product uses high security to encrypt your data file.")));
    layout->addWidget(btnApply, 0, Qt::AlignRight);
    layout->setContentsMargins(60, 10, 60, 10);
}

// Focus goes to the first box so typing can start at once.
void FirstPasswordPage::Start(const QString& path)
{
    edtData->setText(path);
    edtNew->setFocus();
}

QString FirstPasswordPage::NewPassword() const
{
    return edtNew->text();
}

QString FirstPasswordPage::Repeated() const
{
    return edtNew2->text();
}

// Returns whatever Start put there, since the box is read-only.
QString FirstPasswordPage::DataPath() const
{
    return edtData->text();
}

// Empties both boxes; the data path stays.
void FirstPasswordPage::ClearPasswords()
{
    edtNew->clear();
    edtNew2->clear();
}

void FirstPasswordPage::StartAgain()
{
    // Typing on after the hidden text would only make a longer password.
    ClearPasswords();
    edtNew->setFocus();
}
