/*
 * Builds the three-step add wizard in one stacked widget and drives it. The first step collects
 * the name, address, keywords and comment. Next passes the address to the LogonCapture member and
 * shows the waiting step. A save shows the done step; it comes from Manual Save, or from the
 * capture calling the SaveValues hook set in the constructor. The done step either confirms the
 * save or, when the capture reports an existing entry, offers Overwrite and Save as new. StartAdd
 * resets the widgets for each run, and every way out goes through btnNCancelClick, which
 * disconnects the capture's IEEvents and returns to the first step.
 */
#include "main/AddWizardPage.h"

#include "main/KeywordPickMenu.h"
#include "store/EntryLists.h"
#include "store/StoreError.h"
#include "toolkit/DialogService.h"
#include "toolkit/TForm.h"
#include "toolkit/TvaButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// The hint defaults to empty, and the object name reaches TvaButton::Make read as Latin-1 text.
TvaButton* makeButton(const QString& caption, QWidget* parent, const char* name, const QString& hint = {})
{
    return TvaButton::Make(parent, QLatin1String(name), caption, hint);
}

// The object name is set only when one is given; the caption labels built in BuildFirstStep pass
// none.
QLabel* makeLabel(const QString& text, QWidget* parent, const char* name = nullptr)
{
    auto* label = new QLabel(text, parent);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

// Each step is appended to the pager, so the call order in the constructor fixes the page indices:
// adv1 is 0, adv2 is 1 and tsDone is 2.
QWidget* makeStep(QStackedWidget* pager, const char* name)
{
    auto* step = new QWidget(pager);
    step->setObjectName(QLatin1String(name));
    pager->addWidget(step);
    return step;
}

// Shown when OpenSite returns false; the page stays on the waiting step.
const QString kNoBrowser = QStringLiteral("Cannot obtain access to the browser");

} // namespace

AddWizardPage::AddWizardPage(EntryStore& store, EntryLists& lists, QWidget* parent)
    : QWidget(parent), m_lists(lists), m_capture(store)
{
    setObjectName(QStringLiteral("pgAdd"));
    // The pager and its three steps must exist before the Build functions run, since each of them
    // parents its widgets to one of the steps.
    controb = new QStackedWidget(this);
    controb->setObjectName(QStringLiteral("controb"));
    adv1 = makeStep(controb, "adv1");
    adv2 = makeStep(controb, "adv2");
    tsDone = makeStep(controb, "tsDone");
    BuildFirstStep();
    BuildNavigateStep();
    BuildDoneStep();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(controb);
    // Starts on the boxes step; StartAdd sets it again for each run.
    controb->setCurrentWidget(adv1);

    // The capture calls this hook when it saves on its own; the capture is a member, so it is
    // destroyed with the page the lambda points to.
    m_capture.SaveValues = [this] { SaveValues(); };
}

AddWizardPage::~AddWizardPage() = default;

void AddWizardPage::BuildFirstStep()
{
    edtName = new QLineEdit(adv1);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtURL = new QComboBox(adv1);
    edtURL->setObjectName(QStringLiteral("edtURL"));
    edtURL->setEditable(true);
    // NoInsert keeps typed addresses out of the list, which then holds only the history StartAdd
    // loads.
    edtURL->setInsertPolicy(QComboBox::NoInsert);
    TForm::SetHint(edtURL, QStringLiteral("Enter the Website URL"));
    cbMulti = new QCheckBox(QStringLiteral("Multi-page"), adv1);
    cbMulti->setObjectName(QStringLiteral("cbMulti"));
    cbCategory = new QPlainTextEdit(adv1);
    cbCategory->setObjectName(QStringLiteral("cbCategory"));
    btnKeyword = makeButton(QStringLiteral("Keywords"), adv1, "btnKeyword",
                            QStringLiteral("Click to use already-used Keyword"));
    // The menu is filled only when it is about to show (memPopupPopup), so keywords added since
    // its last opening appear.
    memPopup = new QMenu(this);
    memPopup->setObjectName(QStringLiteral("memPopup"));
    edtComment = new QPlainTextEdit(adv1);
    edtComment->setObjectName(QStringLiteral("edtComment"));
    btnClearA =
        makeButton(QStringLiteral("Clear"), adv1, "btnClearA", QStringLiteral("Clear Previous Values"));
    cbGoToDetail = new QCheckBox(QStringLiteral("Go to Edit Detail Screen After this"), adv1);
    cbGoToDetail->setObjectName(QStringLiteral("cbGoToDetail"));
    btnNNext = makeButton(QStringLiteral("Next"), adv1, "btnNNext");
    btnNCancel = makeButton(QStringLiteral("Cancel"), adv1, "btnNCancel");

    auto* grid = new QGridLayout(adv1);
    // Column 1 holds the inputs and is the only column that stretches; column 2 holds the hints
    // and the side buttons.
    grid->addWidget(makeLabel(QStringLiteral("Add New Password:"), adv1), 0, 0, 1, 3);
    grid->addWidget(makeLabel(QStringLiteral("Name:"), adv1), 1, 0);
    grid->addWidget(edtName, 1, 1);
    grid->addWidget(makeLabel(QStringLiteral("Leave Blank to obtain Name from WebPage Title"), adv1), 1, 2);
    grid->addWidget(makeLabel(QStringLiteral("Website:"), adv1), 2, 0);
    grid->addWidget(edtURL, 2, 1);
    grid->addWidget(makeLabel(QStringLiteral("Leave Blank to use Blank URL"), adv1), 2, 2);
    grid->addWidget(cbMulti, 3, 1);
    grid->addWidget(makeLabel(QStringLiteral("Keywords:"), adv1), 4, 0);
    grid->addWidget(cbCategory, 4, 1);
    grid->addWidget(btnKeyword, 4, 2, Qt::AlignTop | Qt::AlignLeft);
    grid->addWidget(makeLabel(QStringLiteral("Comments:"), adv1), 5, 0);
    grid->addWidget(edtComment, 5, 1);
    grid->addWidget(btnClearA, 5, 2, Qt::AlignTop | Qt::AlignLeft);
    grid->addWidget(cbGoToDetail, 6, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnNNext);
    buttons->addWidget(btnNCancel);
    grid->addLayout(buttons, 7, 0, 1, 3);
    grid->setColumnStretch(1, 1);

    connect(btnKeyword, &TvaButton::clicked, this, &AddWizardPage::btnKeywordClick);
    connect(memPopup, &QMenu::aboutToShow, this, &AddWizardPage::memPopupPopup);
    connect(btnClearA, &TvaButton::clicked, this, &AddWizardPage::btnClearAClick);
    connect(btnNNext, &TvaButton::clicked, this, &AddWizardPage::btnNNextClick);
    connect(btnNCancel, &TvaButton::clicked, this, &AddWizardPage::btnNCancelClick);
}

void AddWizardPage::BuildNavigateStep()
{
    lblNav = makeLabel(QStringLiteral("Navigate to the Login page and click Login"), adv2, "lblNav");
    btnNSaveValues = makeButton(QStringLiteral("Manual Save"), adv2, "btnNSaveValues");
    btnNCancel2 = makeButton(QStringLiteral("Cancel"), adv2, "btnNCancel2");
    auto* layout = new QVBoxLayout(adv2);
    layout->addWidget(lblNav);
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnNSaveValues);
    buttons->addWidget(btnNCancel2);
    layout->addLayout(buttons);

    connect(btnNSaveValues, &TvaButton::clicked, this, &AddWizardPage::btnNSaveValuesClick);
    connect(btnNCancel2, &TvaButton::clicked, this, &AddWizardPage::btnNCancel2Click);
}

void AddWizardPage::BuildDoneStep()
{
    lblDone = makeLabel(QStringLiteral("Password has been Saved"), tsDone, "lblDone");
    lblOverwrite = makeLabel(QStringLiteral("Information about this Site already exist! Want to overwrite?"),
                             tsDone, "lblOverwrite");
    btnOK = makeButton(QStringLiteral("OK"), tsDone, "btnOK");
    btnOverwrite = makeButton(QStringLiteral("Overwrite"), tsDone, "btnOverwrite");
    btnSaveAsNew = makeButton(QStringLiteral("Save as new"), tsDone, "btnSaveAsNew");
    // Only the plain confirmation shows by default; SaveValues switches between this set and the
    // overwrite set on each save.
    lblOverwrite->hide();
    btnOverwrite->hide();
    btnSaveAsNew->hide();
    auto* layout = new QVBoxLayout(tsDone);
    layout->addWidget(lblDone);
    layout->addWidget(lblOverwrite);
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnOverwrite);
    buttons->addWidget(btnSaveAsNew);
    layout->addLayout(buttons);

    // OK and Save as new both just leave the wizard, and the entry the capture appended stays as
    // saved.
    connect(btnOK, &TvaButton::clicked, this, &AddWizardPage::btnNCancelClick);
    connect(btnSaveAsNew, &TvaButton::clicked, this, &AddWizardPage::btnNCancelClick);
    connect(btnOverwrite, &TvaButton::clicked, this, &AddWizardPage::btnOverwriteClick);
}

void AddWizardPage::StartAdd()
{
    // Each run starts at the first step, whatever step the last run ended on.
    controb->setCurrentWidget(adv1);
    edtName->clear();
    // clear also drops the previous run's history items, so the list does not pile up duplicates
    // across runs.
    edtURL->clear();
    QString url;
    QString title;
    QDateTime visited;
    QDateTime visited2;
    QString history;
    // Only history is used here; it arrives as one string of lines separated by CR LF.
    GetIEHistory(false, false, url, title, visited, visited2, history);
    // SkipEmptyParts drops the blank piece after a final CR LF, so the lines a and b, each
    // followed by CR LF, give just the two items a and b.
    edtURL->addItems(history.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
    // Without these two calls the box would show the first history line as the address; the
    // address must start empty.
    edtURL->setCurrentIndex(-1);
    edtURL->clearEditText();
    cbCategory->clear();
    edtComment->clear();
    edtName->setFocus();
}

CaptureInput AddWizardPage::Input() const
{
    // The address is not part of the input: it was handed to OpenSite when Next was clicked.
    return {edtName->text(), cbMulti->isChecked(), cbCategory->toPlainText(), edtComment->toPlainText()};
}

void AddWizardPage::btnNNextClick()
{
    // The waiting step is shown before the site is opened, so it is in place even when OpenSite
    // fails; the user leaves it with Cancel.
    controb->setCurrentWidget(adv2);
    if (!m_capture.OpenSite(edtURL->currentText()))
        ShowInfo(QString(), kNoBrowser, QString());
}

void AddWizardPage::SaveValues()
{
    // An empty result means nothing was saved; nothing is shown when ErrorString is empty as well.
    const std::optional<caBlock> saved = m_capture.SavePass(Input());
    if (!saved) {
        // Queued: the browser may be holding the user's log-on until the capture returns.
        if (const QString why = m_capture.ErrorString(); !why.isEmpty())
            QMetaObject::invokeMethod(
                this, [why] { ShowInfo(QString(), HtmlText(why), QString()); }, Qt::QueuedConnection);
        return;
    }
    // Kept for btnOverwriteClick, which sends this id to the editor after the overwrite.
    m_newId = saved->id;
    // A negative ExistingId means no earlier entry; 0 or more turns the done step into the
    // overwrite question.
    const bool exists = m_capture.ExistingId >= 0;
    lblOverwrite->setVisible(exists);
    btnOverwrite->setVisible(exists);
    btnSaveAsNew->setVisible(exists);
    lblDone->setVisible(!exists);
    btnOK->setVisible(!exists);
    // entryAdded goes out even when an earlier entry exists, since the capture has appended the
    // new entry either way; doneShown follows once the done step is current.
    emit entryAdded(saved->id);
    controb->setCurrentWidget(tsDone);
    emit doneShown();
    // When an earlier entry exists, the editor waits for the user's answer, and btnOverwriteClick
    // sends the request then.
    if (!exists && cbGoToDetail->isChecked()) {
        // Queued: a capture runs while the browser holds the user's log-on until it is answered,
        // and the editor must not keep it waiting.
        QMetaObject::invokeMethod(
            this, [this, id = saved->id] { emit editRequested(id); }, Qt::QueuedConnection);
    }
}

void AddWizardPage::btnNSaveValuesClick()
{
    try {
        // Store errors are shown here only for Manual Save; a save the capture starts itself does
        // not pass through this handler.
        SaveValues();
    } catch (const StoreError& error) {
        ShowInfo(QString(), HtmlText(error.message()), QString());
    }
}

void AddWizardPage::btnNCancelClick()
{
    // A window left open after the wizard is the user's own again: no later log-on in it makes
    // an entry.
    m_capture.IEEvents().Disconnect();
    // Returns to the first step so the next visit does not open on the done or waiting step;
    // finished then lets the main window switch away.
    controb->setCurrentWidget(adv1);
    emit finished();
}

void AddWizardPage::btnOverwriteClick()
{
    try {
        // A store error is shown, and the wizard is left either way.
        m_capture.btnOverwriteClick();
    } catch (const StoreError& error) {
        ShowInfo(QString(), HtmlText(error.message()), QString());
    }
    // The wizard is closed before the editor is asked for, so finished reaches the main window
    // ahead of editRequested.
    btnNCancelClick();
    // After a duplicate, only Overwrite honours the check box; OK and Save as new emit no
    // editRequested.
    if (cbGoToDetail->isChecked())
        emit editRequested(m_newId);
}

void AddWizardPage::btnClearAClick()
{
    edtName->clear();
    // clearEditText keeps the history items, unlike the clear in StartAdd; the two check boxes
    // keep their state.
    edtURL->clearEditText();
    cbCategory->clear();
    edtComment->clear();
}

void AddWizardPage::btnKeywordClick()
{
    // Opens at the mouse pointer rather than under the button; aboutToShow fills the menu first.
    memPopup->popup(QCursor::pos());
}

void AddWizardPage::memPopupPopup()
{
    BuildKeywordMenu(memPopup);
}

void AddWizardPage::BuildKeywordMenu(QMenu* menu)
{
    // The menu is rebuilt from the current keyword rows on every opening, and a pick calls
    // KeywordMenuItemClick with the keyword text.
    FillKeywordPickMenu(menu, m_lists.KeywordRows(), this,
                        [this](const QString& keyword) { KeywordMenuItemClick(keyword); });
}

void AddWizardPage::KeywordMenuItemClick(const QString& keyword)
{
    // With mail in the memo, picking work gives "mail, work"; an empty memo gets just work.
    QString keywords = cbCategory->toPlainText();
    if (!keywords.isEmpty())
        keywords += QStringLiteral(", ");
    cbCategory->setPlainText(keywords + keyword);
}
