/*
 * Runs the dialog that edits one entry's name and keywords. ShowRenameDialog fills it through
 * SetValues, runs it modally and reads Name and Keywords back only when Accepted is true. The
 * keyword list passed in feeds the pick menu that the Get button opens at the mouse pointer;
 * picking an item appends it to the keywords box and sorts the box. OK keeps the dialog open while
 * CheckRenameName has a notice for the name; Cancel and Escape close it with Accepted false.
 */
#include "main/TcsRename.h"

#include "main/KeywordPickMenu.h"
#include "main/RenameRules.h"
#include "main/TcsMainStyle.h"
#include "store/Helpers.h"
#include "toolkit/DialogService.h"
#include "toolkit/TvaButton.h"

#include <QAction>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

// The smallest client size; the constructor grows the window past it only when the layout asks for
// more.
static const QSize ClientSize(385, 212);

// Every button of the form gets the same fixed size, so the keyword buttons and the OK and Cancel
// pair match.
static TvaButton* makeButton(QWidget* parent, const QString& name, const QString& caption)
{
    TvaButton* button = TvaButton::Make(parent, name, caption);
    button->setFixedSize(100, 27);
    return button;
}

// The buddy lets the ampersand mnemonic in the caption move focus to the box, e.g. Alt+L to the
// name box.
static QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption, QWidget* buddy)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setBuddy(buddy);
    return label;
}

TcsRename::TcsRename(QWidget* parent) : TForm(parent)
{
    SetUpDialog(QStringLiteral("csRename"), QStringLiteral("Rename Link"), ClientSize.width(),
                ClientSize.height());

    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    SetHint(edtName, QStringLiteral("Enter the Link Name"));
    lblName = makeLabel(this, QStringLiteral("lblName"), QStringLiteral("&Link Name:"), edtName);

    cbCategory = new QPlainTextEdit(this);
    cbCategory->setObjectName(QStringLiteral("cbCategory"));
    // Enter starts a new line in the memo; Tab moves on, as in every other box of the form.
    cbCategory->setTabChangesFocus(true);
    SetHint(cbCategory, QStringLiteral("Enter the Keywords, seperate by , \"comma\""));
    lblCategory = makeLabel(this, QStringLiteral("lblCategory"), QStringLiteral("&Keywords:"), cbCategory);

    btnGet = makeButton(this, QStringLiteral("btnGet"), QStringLiteral("Get"));
    btnSortKeywords = makeButton(this, QStringLiteral("btnSortKeywords"), QStringLiteral("Sort Keywords"));
    btnOK = makeButton(this, QStringLiteral("btnOK"), QStringLiteral("OK"));
    // Enter in the name accepts; in the keywords box it starts a new line (DialogKeys).
    btnOK->SetDefault(true);
    btnCancel = makeButton(this, QStringLiteral("btnCancel"), QStringLiteral("Cancel"));

    memPopup = new QMenu(this);
    memPopup->setObjectName(QStringLiteral("memPopup"));
    // With a custom policy a right click emits customContextMenuRequested instead of showing a
    // default menu; it is connected below to the same handler as a left click.
    btnGet->setContextMenuPolicy(Qt::CustomContextMenu);

    auto* keywordButtons = new QVBoxLayout;
    keywordButtons->addWidget(btnGet);
    keywordButtons->addWidget(btnSortKeywords);
    keywordButtons->addStretch();
    auto* grid = new QGridLayout;
    grid->addWidget(lblName, 0, 0, 1, 2);
    grid->addWidget(edtName, 1, 0, 1, 2);
    grid->addWidget(lblCategory, 2, 0, 1, 2);
    grid->addWidget(cbCategory, 3, 0);
    grid->addLayout(keywordButtons, 3, 1);
    grid->setRowStretch(3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid, 1);
    layout->addLayout(buttons);

    connect(btnOK, &QAbstractButton::clicked, this, &TcsRename::btnOKClick);
    connect(btnCancel, &QAbstractButton::clicked, this, &TcsRename::btnCancelClick);
    connect(btnGet, &QAbstractButton::clicked, this, &TcsRename::btnGetClick);
    connect(btnGet, &QWidget::customContextMenuRequested, this, &TcsRename::btnGetClick);
    connect(btnSortKeywords, &QAbstractButton::clicked, this, &TcsRename::btnSortKeywordsClick);

    // Runs after the widgets exist, since it recolours the two labels.
    FormCreate();

    // Fixed to the layout's preferred size but never smaller than ClientSize, then centred on the
    // available area of the dialog's screen; with no screen it keeps its default place.
    setFixedSize(layout->sizeHint().expandedTo(ClientSize));
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void TcsRename::FormCreate()
{
    PaintWithFormColor(this);
    // The labels sit on the dark form; the boxes and buttons keep their own colours.
    for (QLabel* label : {lblName, lblCategory}) {
        QPalette light = label->palette();
        light.setColor(QPalette::WindowText, Qt::white);
        label->setPalette(light);
    }
}

// The keyword list is kept for the pick menu, which is filled from it each time it opens.
void TcsRename::SetValues(const QString& name, const QString& keywords, const QStringList& keywordList)
{
    edtName->setText(name);
    cbCategory->setPlainText(keywords);
    m_keywordList = keywordList;
}

QString TcsRename::Name() const
{
    return edtName->text();
}

QString TcsRename::Keywords() const
{
    return cbCategory->toPlainText();
}

void TcsRename::btnOKClick()
{
    // A nameless entry cannot be told apart in the grid; the entry editor refuses it as well.
    const QString notice = CheckRenameName(edtName->text());
    // A non-empty notice means the name was refused: it is shown, focus returns to the name and
    // the dialog stays open with Accepted unchanged.
    if (!notice.isEmpty()) {
        ShowInfo(QString(), notice, QString());
        edtName->setFocus();
        return;
    }
    // Accepted is set before the modal result, so ShowRenameDialog sees it once ShowModal returns.
    Accepted = true;
    SetModalResult(mrOk);
}

void TcsRename::btnCancelClick()
{
    // Cancel closes without a modal result; Accepted false leaves the caller's strings untouched.
    Accepted = false;
    close();
}

void TcsRename::btnGetClick()
{
    PopUpKeywords();
}

void TcsRename::PopUpKeywords()
{
    AddUnicKeywords();
    // The menu is filled anew on each opening and pops up at the mouse pointer, whether the button
    // was left- or right-clicked.
    memPopup->popup(QCursor::pos());
}

void TcsRename::AddUnicKeywords()
{
    FillKeywordPickMenu(memPopup, m_keywordList, this,
                        [this](const QString& keyword) { mnuPopUpClick(keyword); });
}

// Adds the picked keyword after a separator, e.g. "news" picked with "work" in the box gives "work
// , news" before sorting; an empty box gets the keyword alone. The sort then runs through the sort
// button's Click.
void TcsRename::mnuPopUpClick(const QString& keyword)
{
    QString text = cbCategory->toPlainText();
    if (!text.isEmpty())
        text += QStringLiteral(" , ");
    text += keyword;
    cbCategory->setPlainText(text);
    btnSortKeywords->Click();
}

void TcsRename::btnSortKeywordsClick()
{
    // SortKeywords rewrites the text in place, so the box is set from the changed copy.
    QString text = cbCategory->toPlainText();
    SortKeywords(text);
    cbCategory->setPlainText(text);
}

bool TcsRename::FormKeyUp(QKeyEvent* event)
{
    // Escape acts as Cancel and is consumed; any other key returns false so normal handling goes
    // on.
    if (event->key() == Qt::Key_Escape) {
        btnCancelClick();
        return true;
    }
    return false;
}

bool ShowRenameDialog(QString& name, QString& keywords, QWidget* owner, const QStringList& keywordList)
{
    // The dialog lives on the stack and is destroyed when this returns; name and keywords are
    // written only on acceptance, so a cancel leaves the caller's values as they came in.
    TcsRename dialog(owner);
    dialog.SetValues(name, keywords, keywordList);
    dialog.ShowModal();
    if (dialog.Accepted) {
        name = dialog.Name();
        keywords = dialog.Keywords();
    }
    return dialog.Accepted;
}
