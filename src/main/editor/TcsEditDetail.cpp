/*
 * Builds the fixed-size, tabbed dialog that edits one link entry (a caBlock) and copies the entry
 * into its widgets and back. EditEntry drives it in order: the constructor builds the six pages
 * and calls FormCreate, LoadRecord fills the widgets (and the address list from the history
 * source), ShowModal runs the dialog, and SaveRecord writes the widgets back only when Accepted is
 * true. btnOKClick checks for duplicates in the EntryStore and for an empty name or address before
 * it sets the modal result, and Busy makes FormCloseQuery refuse any close. The log-on field grid
 * is parsed from and joined back into the FieldList text, and its cells are masked unless "Show
 * List" is ticked. FormKeyDown and FormKeyUp follow each Enter stroke, so that only an Enter
 * pressed and released inside this dialog clicks OK.
 */
#include "main/editor/TcsEditDetail.h"

#include "logon/EditorRecapture.h"
#include "logon/LogonCapture.h"
#include "main/FileNewRules.h"
#include "main/KeywordPickMenu.h"
#include "main/RenameRules.h"
#include "main/TcsInsertDateTime.h"
#include "main/editor/EditDetailRules.h"
#include "main/editor/EntryDuplicateCheck.h"
#include "main/editor/LogonFieldGrid.h"
#include "main/editor/MaskedCellDelegate.h"
#include "platform/HttpCheck.h"
#include "platform/PingCheck.h"
#include "platform/WindowHelpers.h"
#include "store/EntryStore.h"
#include "store/Helpers.h"
#include "store/NoteRtf.h"
#include "toolkit/DialogService.h"
#include "toolkit/HelpLauncher.h"
#include "toolkit/TvaButton.h"
#include "toolkit/WhatsThisHelp.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QVBoxLayout>
#include <climits>

using namespace EditDetailRules;

namespace {

// Smallest client size. The constructor fixes the dialog at the larger of this and the layout's
// size hint in each dimension.
const QSize ClientSize(499, 376);
// Used twice: as the form's HelpTopic and as the topic that btnHelpClick opens.
const QString HelpTopicName = QStringLiteral("quick-start");

// One source shared by every dialog of the process, held in a function-local static. While it
// holds no function, LoadRecord falls back to GetIEHistory.
TcsEditDetail::HistorySource& historySource()
{
    static TcsEditDetail::HistorySource source;
    return source;
}

// With a buddy, the caption's & mnemonic moves focus to that control.
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& caption, QWidget* buddy = nullptr)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    if (buddy != nullptr)
        label->setBuddy(buddy);
    return label;
}

QLineEdit* makeEdit(QWidget* parent, const QString& name, const QString& hint)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    TForm::SetHint(edit, hint);
    return edit;
}

// An address box: typed text or a pick from its list, never completed or added to the list.
QComboBox* makeAddressBox(QWidget* parent, const QString& name, const QString& hint)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setCompleter(nullptr);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(15);
    TForm::SetHint(box, hint);
    return box;
}

QCheckBox* makeCheckBox(QWidget* parent, const QString& name, const QString& caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

// Rich text is accepted because the notes are loaded from and saved to RTF. Tab moves focus on
// instead of typing a tab character.
QTextEdit* makeNoteEditor(QWidget* parent, const QString& name, const QString& hint)
{
    auto* editor = new QTextEdit(parent);
    editor->setObjectName(name);
    editor->setAcceptRichText(true);
    editor->setTabChangesFocus(true);
    editor->setFont(QFont(QStringLiteral("Arial"), 10));
    TForm::SetHint(editor, hint);
    return editor;
}

QDateTimeEdit* makeDatePicker(QWidget* parent, const QString& name)
{
    auto* picker = new QDateTimeEdit(parent);
    picker->setObjectName(name);
    picker->setCalendarPopup(true);
    picker->setMinimumWidth(270);
    // Old entries hold dates from the day numbers' origin on; none may be cut off.
    picker->setMinimumDateTime(QDate(100, 1, 1).startOfDay());
    // Shows the locale's long date followed by a 24-hour time with seconds, so the seconds of
    // stored times stay visible and editable.
    picker->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat) + QStringLiteral(" HH:mm:ss"));
    return picker;
}

// Ratings and importance run in 11 steps from 0 to 10. A page step of 1 makes PageUp and PageDown
// move one notch, and seRatingsChange turns each value into its label text.
QSlider* makeTrackBar(QWidget* parent, const QString& name)
{
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(name);
    bar->setRange(0, 10);
    bar->setPageStep(1);
    bar->setTickPosition(QSlider::TicksBelow);
    return bar;
}

} // namespace

// Replaces the shared source for every dialog loaded after this call; an empty function brings
// back the GetIEHistory fallback.
void TcsEditDetail::SetHistorySource(HistorySource source)
{
    historySource() = std::move(source);
}

TcsEditDetail::TcsEditDetail(EntryStore& store, const QStringList& keywords, QWidget* parent)
    : TForm(parent), KeywordList(keywords), m_store(store)
{
    setObjectName(QStringLiteral("csEditDetail"));
    setWindowTitle(QStringLiteral("Link"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFont(QFont(QStringLiteral("Arial"), 10));
    KeyPreview = true;
    HelpTopic = HelpTopicName;

    // The pages are added in the order of the calls below, so the Standard page is tab index 0.
    // mainChange and StartPage rely on that index.
    main = new QTabWidget(this);
    main->setObjectName(QStringLiteral("main"));
    CreateStandardPage();
    CreateMorePage();
    CreateTrackPage();
    CreateRatingsPage();
    CreateBrowserPage();
    CreateSpecificPage();
    // The bottom panel is built last and sits under the tab widget, outside any page.
    CreateBottomPanel();

    memPopup = new QMenu(this);
    memPopup->setObjectName(QStringLiteral("memPopup"));
    mdFormHelp1 = new TmdFormHelp(this);
    mdFormHelp1->setObjectName(QStringLiteral("mdFormHelp1"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(main, 1);
    layout->addWidget(pnlBottom);

    // The file, folder and date choosers and FlushKeys are function members, so the button
    // handlers call through them and not through the dialogs directly.
    ChooseFile = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("All Files (*)"));
    };
    ChooseFolder = [this](const QString& startFolder) {
        return QFileDialog::getExistingDirectory(this, QStringLiteral("Select Directory"), startFolder,
                                                 QFileDialog::ShowDirsOnly);
    };
    ChooseDateTime = [](QString& text) { return ShowDateTimeDialog(text); };
    FlushKeys = [] { FlushKeyMessages(); };

    // Hides the password grid whenever a page other than Standard is shown.
    connect(main, &QTabWidget::currentChanged, this, &TcsEditDetail::mainChange);
    // Listens to focus changes across the whole application, so m_lastNote follows the note last
    // entered even though the TimeStamp button takes the focus when clicked.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { NoteFocusChanged(now); });

    // Must come after all widgets exist, because it sets the help buttons' glyphs and reads both
    // sliders.
    FormCreate();

    // Worked example: a size hint of 520×350 against 499×376 gives a fixed 520×376. The dialog is
    // then centred on the available area of its screen, if it has one.
    setFixedSize(layout->sizeHint().expandedTo(ClientSize));
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

TcsEditDetail::~TcsEditDetail() = default;

// Builds page 0. The grid has to exist before the layout and the connections, which both use its
// widgets.
void TcsEditDetail::CreateStandardPage()
{
    pager = new QWidget(main);
    pager->setObjectName(QStringLiteral("pager"));
    main->addTab(pager, QStringLiteral("  Standard  "));

    edtName = makeEdit(pager, QStringLiteral("edtName"), QStringLiteral("Enter the Link Name"));
    lblName = makeLabel(pager, QStringLiteral("lblName"), QStringLiteral("&Link Name:"), edtName);
    btnGet = TvaButton::Make(pager, QStringLiteral("btnGet"), QStringLiteral("Get"),
                             QStringLiteral("Get Link Name from URL"));

    // The keyword box is a plain-text memo holding comma-separated keywords. It is fixed at 48
    // pixels high and always shows its scroll bar.
    cbCategory = new QPlainTextEdit(pager);
    cbCategory->setObjectName(QStringLiteral("cbCategory"));
    cbCategory->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Enter starts a new line in the memo; Tab moves on, as in every other box of the form.
    cbCategory->setTabChangesFocus(true);
    cbCategory->setFixedHeight(48);
    SetHint(cbCategory, QStringLiteral("Enter the Keywords, seperate by , \"comma\""));
    lblCategory = makeLabel(pager, QStringLiteral("lblCategory"), QStringLiteral("&Keywords:"), cbCategory);
    btnKeyword = TvaButton::Make(pager, QStringLiteral("btnKeyword"), QStringLiteral("Keywords"),
                                 QStringLiteral("Click to use already-used Keyword"));
    btnSortKeywords = TvaButton::Make(pager, QStringLiteral("btnSortKeywords"), QStringLiteral("Sort"));
    btnGet2 = TvaButton::Make(pager, QStringLiteral("btnGet2"), QStringLiteral("Get"),
                              QStringLiteral("Get Keywords from Site"));

    edtSite = makeAddressBox(pager, QStringLiteral("edtSite"), QStringLiteral("Enter the Website URL"));
    lblSite = makeLabel(pager, QStringLiteral("lblSite"), QStringLiteral("Web &Site:"), edtSite);
    btnDir = TvaButton::Make(pager, QStringLiteral("btnDir"), QStringLiteral("..."),
                             QStringLiteral("Browse File from Disk"));
    btnPing =
        TvaButton::Make(pager, QStringLiteral("btnPing"), QStringLiteral("P"), QStringLiteral("Ping Site"));
    btnHttp = TvaButton::Make(pager, QStringLiteral("btnHttp"), QStringLiteral("H"),
                              QStringLiteral("Check for Bad Link"));

    edtFolder = makeEdit(pager, QStringLiteral("edtFolder"),
                         QStringLiteral("Enter the Folder (for ShellExecute Items)"));
    lblFolder = makeLabel(pager, QStringLiteral("lblFolder"), QStringLiteral("Folder:"), edtFolder);
    btnPath = TvaButton::Make(pager, QStringLiteral("btnPath"), QStringLiteral("..."),
                              QStringLiteral("Browse File from Disk"));

    edtArgs = makeEdit(pager, QStringLiteral("edtArgs"),
                       QStringLiteral("Enter the Arguments (for ShellExecute Items)"));
    lblArgs = makeLabel(pager, QStringLiteral("lblArgs"), QStringLiteral("Arguments:"), edtArgs);

    CreatePasswordGrid();
    LayOutStandardPage();
    ConnectStandardPage();
}

void TcsEditDetail::CreatePasswordGrid()
{
    // Two columns: a field's name and its value. Rows are added by LoadGrid and btnPlusClick.
    grPasswd = new QTableWidget(0, 2, pager);
    grPasswd->setObjectName(QStringLiteral("grPasswd"));
    grPasswd->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    grPasswd->verticalHeader()->hide();
    grPasswd->verticalHeader()->setDefaultSectionSize(20);
    grPasswd->setColumnWidth(0, 160);
    grPasswd->setColumnWidth(1, 160);
    grPasswd->setShowGrid(false);
    grPasswd->setSelectionBehavior(QAbstractItemView::SelectRows);
    grPasswd->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing on a selected cell start editing it, and btnPlusClick counts on
    // this when it focuses a new row.
    grPasswd->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::AnyKeyPressed);
    // The lambda reads cbHide each time a cell is drawn or edited, not when it is created, so
    // cbHide being made two lines later does no harm. Ticking "Show List" reveals the cells.
    grPasswd->setItemDelegate(new MaskedCellDelegate([this] { return cbHide->isChecked(); }, grPasswd));
    lblPasswd = makeLabel(pager, QStringLiteral("lblPasswd"), QStringLiteral("Password List:"), grPasswd);
    cbHide = makeCheckBox(pager, QStringLiteral("cbHide"), QStringLiteral("Show List"));
    btnPlus =
        TvaButton::Make(pager, QStringLiteral("btnPlus"), QStringLiteral("+"), QStringLiteral("Add Row"));
    btnDel2 =
        TvaButton::Make(pager, QStringLiteral("btnDel2"), QStringLiteral("-"), QStringLiteral("Delete Row"));
    btnGetPassAgain =
        TvaButton::Make(pager, QStringLiteral("btnGetPassAgain"), QStringLiteral("Get Password Again"),
                        QStringLiteral("Get Password from Site (again)"));
}

void TcsEditDetail::LayOutStandardPage()
{
    for (TvaButton* small : {btnGet, btnGet2, btnKeyword, btnSortKeywords})
        small->setFixedSize(70, 23);
    for (TvaButton* tiny : {btnDir, btnPing, btnHttp, btnPath, btnPlus, btnDel2})
        tiny->setFixedSize(23, 23);
    btnGetPassAgain->setFixedSize(140, 23);

    // A two-by-two button block with its bottom-right cell left empty.
    auto* keywordButtons = new QGridLayout;
    keywordButtons->addWidget(btnKeyword, 0, 0);
    keywordButtons->addWidget(btnSortKeywords, 0, 1);
    keywordButtons->addWidget(btnGet2, 1, 0);
    auto* siteButtons = new QHBoxLayout;
    siteButtons->addWidget(btnDir);
    siteButtons->addWidget(btnPing);
    siteButtons->addWidget(btnHttp);
    siteButtons->addStretch();
    auto* gridButtons = new QHBoxLayout;
    gridButtons->addWidget(cbHide);
    gridButtons->addStretch();
    gridButtons->addWidget(btnPlus);
    gridButtons->addWidget(btnDel2);
    gridButtons->addWidget(btnGetPassAgain);

    // Column 0 holds the labels, column 1 the inputs and column 2 the buttons. Row 5 stretches, so
    // the password grid takes any spare height.
    auto* grid = new QGridLayout(pager);
    grid->addWidget(lblName, 0, 0);
    grid->addWidget(edtName, 0, 1);
    grid->addWidget(btnGet, 0, 2);
    grid->addWidget(lblCategory, 1, 0, Qt::AlignTop);
    grid->addWidget(cbCategory, 1, 1);
    grid->addLayout(keywordButtons, 1, 2, Qt::AlignTop);
    grid->addWidget(lblSite, 2, 0);
    grid->addWidget(edtSite, 2, 1);
    grid->addLayout(siteButtons, 2, 2);
    grid->addWidget(lblFolder, 3, 0);
    grid->addWidget(edtFolder, 3, 1);
    grid->addWidget(btnPath, 3, 2);
    grid->addWidget(lblArgs, 4, 0);
    grid->addWidget(edtArgs, 4, 1);
    grid->addWidget(lblPasswd, 5, 0, Qt::AlignTop);
    grid->addWidget(grPasswd, 5, 1, 1, 2);
    grid->addLayout(gridButtons, 6, 1, 1, 2);
    grid->setRowStretch(5, 1);
}

void TcsEditDetail::ConnectStandardPage()
{
    connect(btnGet, &QAbstractButton::clicked, this, &TcsEditDetail::btnGetClick);
    connect(btnGet2, &QAbstractButton::clicked, this, &TcsEditDetail::btnGet2Click);
    connect(btnKeyword, &QAbstractButton::clicked, this, &TcsEditDetail::btnKeywordClick);
    connect(btnSortKeywords, &QAbstractButton::clicked, this, &TcsEditDetail::btnSortKeywordsClick);
    connect(btnDir, &QAbstractButton::clicked, this, &TcsEditDetail::btnDirClick);
    connect(btnPing, &QAbstractButton::clicked, this, &TcsEditDetail::btnPingClick);
    connect(btnHttp, &QAbstractButton::clicked, this, &TcsEditDetail::btnHttpClick);
    connect(btnPath, &QAbstractButton::clicked, this, &TcsEditDetail::btnPathClick);
    // Uses clicked, which only user clicks emit, so LoadRecord's setChecked does not call
    // cbHideClick. The delegate reads the box when it draws anyway.
    connect(cbHide, &QAbstractButton::clicked, this, &TcsEditDetail::cbHideClick);
    connect(btnPlus, &QAbstractButton::clicked, this, &TcsEditDetail::btnPlusClick);
    connect(btnDel2, &QAbstractButton::clicked, this, &TcsEditDetail::btnDel2Click);
    connect(btnGetPassAgain, &QAbstractButton::clicked, this, &TcsEditDetail::btnGetPassAgainClick);
}

// Four note editors in a two-by-two grid, each under its caption, with the TimeStamp button below
// at the right.
void TcsEditDetail::CreateMorePage()
{
    tsMore = new QWidget(main);
    tsMore->setObjectName(QStringLiteral("tsMore"));
    main->addTab(tsMore, QStringLiteral("  More  "));

    memSum1 = makeNoteEditor(tsMore, QStringLiteral("memSum1"), QStringLiteral("Description (From Website)"));
    memSum2 = makeNoteEditor(tsMore, QStringLiteral("memSum2"), QStringLiteral("Enter Long Summary"));
    memComments = makeNoteEditor(tsMore, QStringLiteral("memComments"), QStringLiteral("Enter the Comments"));
    memAuthor = makeNoteEditor(tsMore, QStringLiteral("memAuthor"), QStringLiteral("Enter the Author"));
    btnName = TvaButton::Make(tsMore, QStringLiteral("btnName"), QStringLiteral("TimeStamp"),
                              QStringLiteral("Add Timestamp"));

    auto* grid = new QGridLayout(tsMore);
    grid->addWidget(makeLabel(tsMore, QStringLiteral("lblSum1"), QStringLiteral("Description:"), memSum1), 0,
                    0);
    grid->addWidget(memSum1, 1, 0);
    grid->addWidget(makeLabel(tsMore, QStringLiteral("lblSum2"), QStringLiteral("Summary:"), memSum2), 0, 1);
    grid->addWidget(memSum2, 1, 1);
    grid->addWidget(
        makeLabel(tsMore, QStringLiteral("lblComments"), QStringLiteral("Comments:"), memComments), 2, 0);
    grid->addWidget(memComments, 3, 0);
    grid->addWidget(makeLabel(tsMore, QStringLiteral("lblAuthor"), QStringLiteral("Author:"), memAuthor), 2,
                    1);
    grid->addWidget(memAuthor, 3, 1);
    grid->addWidget(btnName, 4, 1, Qt::AlignRight);

    connect(btnName, &QAbstractButton::clicked, this, &TcsEditDetail::btnNameClick);
}

void TcsEditDetail::CreateTrackPage()
{
    tsTrack = new QWidget(main);
    tsTrack->setObjectName(QStringLiteral("tsTrack"));
    main->addTab(tsTrack, QStringLiteral("  Ping  "));

    seVisit = new QSpinBox(tsTrack);
    seVisit->setObjectName(QStringLiteral("seVisit"));
    // Accepts any int, so a stored visit count loads without being clamped.
    seVisit->setRange(INT_MIN, INT_MAX);
    cbTrack = makeCheckBox(tsTrack, QStringLiteral("cbTrack"), QStringLiteral("Do Not Track"));
    dtCreated = makeDatePicker(tsTrack, QStringLiteral("dtCreated"));
    dtModified = makeDatePicker(tsTrack, QStringLiteral("dtModified"));
    dtSiteLastU = makeDatePicker(tsTrack, QStringLiteral("dtSiteLastU"));
    dtSiteLastH = makeDatePicker(tsTrack, QStringLiteral("dtSiteLastH"));
    dtPing = makeDatePicker(tsTrack, QStringLiteral("dtPing"));
    dtLastV = makeDatePicker(tsTrack, QStringLiteral("dtLastV"));
    cbPing = makeCheckBox(tsTrack, QStringLiteral("cbPing"), QStringLiteral("Ping Check"));
    cbBadLink = makeCheckBox(tsTrack, QStringLiteral("cbBadLink"), QStringLiteral("Check Site for Bad Link"));

    auto* grid = new QGridLayout(tsTrack);
    int row = 0;
    // Puts the label in column 0 and the control in column 1, plus an optional note label named
    // after the row with "Note" added, in column 2. Then it moves to the next row.
    const auto addRow = [&](const QString& name, const QString& caption, QWidget* control,
                            const QString& note = QString()) {
        grid->addWidget(makeLabel(tsTrack, name, caption, control), row, 0);
        grid->addWidget(control, row, 1);
        if (!note.isEmpty())
            grid->addWidget(makeLabel(tsTrack, name + QStringLiteral("Note"), note), row, 2);
        ++row;
    };
    addRow(QStringLiteral("lblVisit"), QStringLiteral("No of Times Visited:"), seVisit);
    // The check box takes a row of its own with no label.
    grid->addWidget(cbTrack, row++, 1);
    addRow(QStringLiteral("lblCreated"), QStringLiteral("Created:"), dtCreated);
    addRow(QStringLiteral("lblModified"), QStringLiteral("Last Modified:"), dtModified);
    addRow(QStringLiteral("lblSiteLastU"), QStringLiteral("Site was last updated:"), dtSiteLastU,
           QStringLiteral("(When the contents was modified)"));
    addRow(QStringLiteral("lblSiteLastH"), QStringLiteral("Site was last HTTP get:"), dtSiteLastH,
           QStringLiteral("(When the site was last checked)"));
    addRow(QStringLiteral("lblPing"), QStringLiteral("Last Ping:"), dtPing);
    addRow(QStringLiteral("lblLastV"), QStringLiteral("Last Visit:"), dtLastV);
    // Eight rows (0–7) are used by now, so the two check boxes go on rows 8 and 9 and row 10 takes
    // the spare height.
    grid->addWidget(cbPing, row, 1);
    grid->addWidget(cbBadLink, row + 1, 1);
    grid->setRowStretch(row + 2, 1);
}

void TcsEditDetail::CreateRatingsPage()
{
    tsRatings = new QWidget(main);
    tsRatings->setObjectName(QStringLiteral("tsRatings"));
    main->addTab(tsRatings, QStringLiteral("  Ratings  "));

    seRatings = makeTrackBar(tsRatings, QStringLiteral("seRatings"));
    // Left empty here; seRatingsChange fills both value labels once FormCreate runs.
    lblRatingA = makeLabel(tsRatings, QStringLiteral("lblRatingA"), QString());
    seImportant = makeTrackBar(tsRatings, QStringLiteral("seImportant"));
    lblImportanceA = makeLabel(tsRatings, QStringLiteral("lblImportanceA"), QString());
    cbHot = makeCheckBox(tsRatings, QStringLiteral("cbHot"), QStringLiteral("Hot Site"));
    cbVeryHot = makeCheckBox(tsRatings, QStringLiteral("cbVeryHot"), QStringLiteral("Very Hot Site"));
    cbPrivate =
        makeCheckBox(tsRatings, QStringLiteral("cbPrivate"), QStringLiteral("Private Site (Do not Export)"));

    auto* grid = new QGridLayout(tsRatings);
    grid->addWidget(makeLabel(tsRatings, QStringLiteral("lblRatings"), QStringLiteral("Ratings:"), seRatings),
                    0, 0);
    grid->addWidget(seRatings, 0, 1);
    grid->addWidget(lblRatingA, 0, 2);
    grid->addWidget(
        makeLabel(tsRatings, QStringLiteral("lblImportance"), QStringLiteral("Importance:"), seImportant), 1,
        0);
    grid->addWidget(seImportant, 1, 1);
    grid->addWidget(lblImportanceA, 1, 2);
    grid->addWidget(cbHot, 2, 1);
    grid->addWidget(cbVeryHot, 3, 1);
    grid->addWidget(cbPrivate, 4, 1);
    grid->setRowStretch(5, 1);
    // Keeps the value-label column at least 80 pixels wide, whatever text it shows.
    grid->setColumnMinimumWidth(2, 80);

    // Both sliders go to the same slot, which refreshes both labels.
    connect(seRatings, &QSlider::valueChanged, this, &TcsEditDetail::seRatingsChange);
    connect(seImportant, &QSlider::valueChanged, this, &TcsEditDetail::seRatingsChange);
}

void TcsEditDetail::CreateBrowserPage()
{
    tsBrowser = new QWidget(main);
    tsBrowser->setObjectName(QStringLiteral("tsBrowser"));
    main->addTab(tsBrowser, QStringLiteral("  Browser  "));

    cbWindow = new QComboBox(tsBrowser);
    cbWindow->setObjectName(QStringLiteral("cbWindow"));
    // The start modes come from WindowModes; LoadRecord picks one by WindowModeIndex and
    // SaveRecord stores its text.
    cbWindow->addItems(WindowModes());
    edtBrowser = new QComboBox(tsBrowser);
    edtBrowser->setObjectName(QStringLiteral("edtBrowser"));
    edtBrowser->addItems(BrowserNames());
    lblBrowser =
        makeLabel(tsBrowser, QStringLiteral("lblBrowser"), QStringLiteral("Open site with:"), edtBrowser);
    // Every entry opens in the program's one browser; the stored choice is only carried along.
    edtBrowser->hide();
    lblBrowser->hide();

    auto* grid = new QGridLayout(tsBrowser);
    grid->addWidget(
        makeLabel(tsBrowser, QStringLiteral("lblWindow"), QStringLiteral("Start Mode:"), cbWindow), 0, 0);
    grid->addWidget(cbWindow, 0, 1);
    grid->addWidget(lblBrowser, 1, 0);
    grid->addWidget(edtBrowser, 1, 1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(2, 1);
}

void TcsEditDetail::CreateSpecificPage()
{
    tsSpecific = new QWidget(main);
    tsSpecific->setObjectName(QStringLiteral("tsSpecific"));
    main->addTab(tsSpecific, QStringLiteral("  Specific Sites  "));

    cbSpecific = makeCheckBox(
        tsSpecific, QStringLiteral("cbSpecific"),
        QStringLiteral("This site has specific entry to login page (need to navigate to main page first)"));
    edtSiteF =
        makeAddressBox(tsSpecific, QStringLiteral("edtSiteF"), QStringLiteral("Enter the Website URL"));

    auto* grid = new QGridLayout(tsSpecific);
    grid->addWidget(cbSpecific, 0, 0, 1, 2);
    grid->addWidget(
        makeLabel(tsSpecific, QStringLiteral("lblSiteF"), QStringLiteral("Original Site:"), edtSiteF), 1, 0);
    grid->addWidget(edtSiteF, 1, 1);
    grid->setRowStretch(2, 1);
}

// The two help buttons have no caption. FormCreate gives them standard style icons, and both are
// fixed at 27×27.
void TcsEditDetail::CreateBottomPanel()
{
    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    mnuHelpQ3 = TvaButton::Make(pnlBottom, QStringLiteral("mnuHelpQ3"), QString(),
                                QStringLiteral("Click for ToolTips Help"));
    btnHelp =
        TvaButton::Make(pnlBottom, QStringLiteral("btnHelp"), QString(), QStringLiteral("Click for Help"));
    btnOK = TvaButton::Make(pnlBottom, QStringLiteral("btnOK"), QStringLiteral("OK"),
                            QStringLiteral("Save changes and close this dialog box"));
    btnCancel = TvaButton::Make(pnlBottom, QStringLiteral("btnCancel"), QStringLiteral("Cancel"),
                                QStringLiteral("Cancel changes and close this dialog box"));
    for (TvaButton* glyphButton : {mnuHelpQ3, btnHelp})
        glyphButton->setFixedSize(27, 27);

    auto* buttons = new QHBoxLayout(pnlBottom);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(mnuHelpQ3);
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    connect(mnuHelpQ3, &QAbstractButton::clicked, this, &TcsEditDetail::mnuHelpQ3Click);
    connect(btnHelp, &QAbstractButton::clicked, this, &TcsEditDetail::btnHelpClick);
    connect(btnOK, &QAbstractButton::clicked, this, &TcsEditDetail::btnOKClick);
    connect(btnCancel, &QAbstractButton::clicked, this, &TcsEditDetail::btnCancelClick);
}

// Ping and Http are parented to the dialog and report through their finished signals. Busy starts
// false, so a close is allowed until something sets it.
void TcsEditDetail::FormCreate()
{
    Recapture.reset();
    Ping = new PingCheck(this);
    Http = new HttpCheck(this);
    connect(Ping, &PingCheck::finished, this, &TcsEditDetail::PingFinished);
    connect(Http, &HttpCheck::finished, this, &TcsEditDetail::HttpFinished);
    // Each icon is taken at 16×16 and turned into a QImage for SetGlyph.
    mnuHelpQ3->SetGlyph(style()->standardIcon(QStyle::SP_TitleBarContextHelpButton).pixmap(16, 16).toImage());
    btnHelp->SetGlyph(style()->standardIcon(QStyle::SP_DialogHelpButton).pixmap(16, 16).toImage());
    Busy = false;
    // Fills the value labels for the sliders' starting values before any record is loaded.
    seRatingsChange();
}

// When the record is new and mode is true, the history's address and title replace the name and
// address taken from the record.
void TcsEditDetail::LoadRecord(const caBlock& rec, bool mode)
{
    IsNew = rec.New;
    EntryId = rec.id;
    edtName->setText(rec.name);
    cbCategory->setPlainText(rec.keywords);
    // The addresses are always shown as stored: they are saved from these boxes, so a box left
    // empty here would blank the entry's address on OK.
    edtSite->setEditText(rec.website);
    edtSiteF->setEditText(rec.websiteF);

    // Each note is read from its RTF text into its editor's document; SaveRecord writes them back
    // the same way.
    LoadNoteRTF(rec.summary1, *memSum1->document());
    LoadNoteRTF(rec.summary2, *memSum2->document());
    LoadNoteRTF(rec.comment, *memComments->document());
    LoadNoteRTF(rec.Author, *memAuthor->document());

    edtFolder->setText(rec.folder);
    edtArgs->setText(rec.args);
    // The spare text is carried through unchanged. FieldList keeps the stored list text until
    // SaveGrid rebuilds it from the grid.
    SpareText = rec.Spare;
    FieldList = rec.pass;
    LoadGrid(rec.pass);

    // mainChange is called directly because setting the index that is already current emits no
    // currentChanged, which would leave the grid's visibility unset.
    main->setCurrentIndex(StartPage(rec.page));
    mainChange(main->currentIndex());
    // Runs after the page is chosen, so the focus lands on a field of the page that is shown.
    FocusFirstField();

    // Out-parameters the history source fills in; when no history is found they stay empty.
    QString url;
    QString title;
    QDateTime visited;
    QDateTime visited2;
    QString urlList;
    const HistorySource& history = historySource();
    if (history)
        history(rec.New, mode, url, title, visited, visited2, urlList);
    else
        GetIEHistory(rec.New, mode, url, title, visited, visited2, urlList);
    // Filling the list would make its first address the box's text; the box keeps its own.
    const QString site = edtSite->currentText();
    edtSite->clear();
    edtSite->addItems(HistoryUrls(urlList));
    // With no item selected, the list's contents can't override the text put back next.
    edtSite->setCurrentIndex(-1);
    edtSite->setEditText(site);
    // Runs after the box's own text is restored, so for a new entry in this mode the history
    // address wins.
    if (rec.New && mode) {
        edtSite->setEditText(url);
        edtName->setText(title);
    }

    // The sliders clamp values outside 0 to 10; the visit spin box takes any int.
    seRatings->setValue(rec.iRating);
    seImportant->setValue(rec.iImportant);
    seVisit->setValue(rec.Count);

    const QDateTime now = QDateTime::currentDateTime();
    // Unset dates show as the current time, and because SaveRecord reads the pickers, they are
    // saved as that time. For example, a new entry with no creation date saves the moment the
    // dialog opened.
    const auto shown = [&now](const QDateTime& value) { return IsZeroDate(value) ? now : value; };
    dtCreated->setDateTime(shown(rec.dtCreated));
    dtModified->setDateTime(shown(rec.dtModif));
    dtSiteLastU->setDateTime(shown(rec.dtUpdat));
    dtSiteLastH->setDateTime(shown(rec.dtHttp));
    dtLastV->setDateTime(shown(rec.dtLastV));
    // A ping that never happened stays "never".
    dtPing->setDateTime(IsZeroDate(rec.dtPing) ? ZeroDate() : rec.dtPing);

    cbPing->setChecked(rec.bPing);
    cbBadLink->setChecked(rec.bBad);
    cbTrack->setChecked(rec.bTrack);
    cbHot->setChecked(rec.bHot);
    cbVeryHot->setChecked(rec.bVHot);
    cbPrivate->setChecked(rec.bPrivate);
    cbSpecific->setChecked(rec.Specific);
    // The list starts masked on every load; rec.bHide is not read here, though SaveRecord writes
    // it.
    cbHide->setChecked(false);

    // MatchFixedString compares whole names without regard to case. A browser name not in the list
    // falls back to the first item.
    const int browser = edtBrowser->findText(rec.Browser, Qt::MatchFixedString);
    edtBrowser->setCurrentIndex(browser < 0 ? 0 : browser);
    cbWindow->setCurrentIndex(WindowModeIndex(rec.Window));
}

// SaveGrid runs first so that rec.pass gets the grid's current rows and not the list loaded
// earlier.
void TcsEditDetail::SaveRecord(caBlock& rec)
{
    SaveGrid();
    rec.name = edtName->text();
    rec.website = edtSite->currentText();
    rec.websiteF = edtSiteF->currentText();
    rec.keywords = cbCategory->toPlainText();
    rec.Spare = SpareText;
    rec.pass = FieldList;
    // Taken from the hidden browser box, so the loaded choice, or the first item, is written back.
    rec.Browser = edtBrowser->currentText();
    SaveNoteRTF(*memSum1->document(), rec.summary1);
    SaveNoteRTF(*memSum2->document(), rec.summary2);
    SaveNoteRTF(*memComments->document(), rec.comment);
    SaveNoteRTF(*memAuthor->document(), rec.Author);
    // The open tab's index is stored as the page to start on next time.
    rec.page = main->currentIndex();
    rec.iRating = seRatings->value();
    rec.iImportant = seImportant->value();
    rec.Count = seVisit->value();
    rec.dtCreated = dtCreated->dateTime();
    rec.dtModif = dtModified->dateTime();
    rec.dtUpdat = dtSiteLastU->dateTime();
    rec.dtHttp = dtSiteLastH->dateTime();
    rec.dtPing = dtPing->dateTime();
    rec.dtLastV = dtLastV->dateTime();
    rec.bPing = cbPing->isChecked();
    rec.bBad = cbBadLink->isChecked();
    rec.bTrack = cbTrack->isChecked();
    rec.bHot = cbHot->isChecked();
    rec.bVHot = cbVeryHot->isChecked();
    rec.bPrivate = cbPrivate->isChecked();
    rec.bHide = cbHide->isChecked();
    rec.Specific = cbSpecific->isChecked();
    // The hint is the comments note as plain text, taken from the same document saved as RTF just
    // above.
    NoteToText(*memComments->document(), rec.hint);
    rec.Window = cbWindow->currentText();
    rec.folder = edtFolder->text();
    rec.args = edtArgs->text();
}

// Clears every row, then adds one row per field that RowsFromList parses. An empty list leaves the
// grid empty.
void TcsEditDetail::LoadGrid(QString list)
{
    grPasswd->setRowCount(0);
    for (const LogonField& row : LogonFieldGrid::RowsFromList(list)) {
        const int index = grPasswd->rowCount();
        grPasswd->insertRow(index);
        grPasswd->setItem(index, 0, new QTableWidgetItem(row.name));
        grPasswd->setItem(index, 1, new QTableWidgetItem(row.value));
    }
}

// A cell with no item counts as empty text. The rows are joined back into FieldList by
// ListFromRows.
void TcsEditDetail::SaveGrid()
{
    QList<LogonField> rows;
    for (int row = 0; row < grPasswd->rowCount(); ++row) {
        const QTableWidgetItem* name = grPasswd->item(row, 0);
        const QTableWidgetItem* value = grPasswd->item(row, 1);
        rows.append({name ? name->text() : QString(), value ? value->text() : QString()});
    }
    FieldList = LogonFieldGrid::ListFromRows(rows);
}

// The progress callback repaints the dialog while it is visible, so it keeps drawing during a long
// check of the store. IsNew and EntryId go to the check along with the four values.
bool TcsEditDetail::CheckExist(const QString& name, const QString& site, const QString& list,
                               const QString& folder)
{
    EntryDuplicateCheck check(m_store);
    check.Progress = [this] {
        if (isVisible())
            repaint();
    };
    return check.CheckExist({name, site, folder, list}, IsNew, EntryId);
}

// Left to itself the dialog would give the focus to the tab bar, and the first keys typed after
// opening the editor would be lost.
void TcsEditDetail::FocusFirstField()
{
    QWidget* page = main->currentWidget();
    // Walks the focus chain from the page until it comes back around to the page, and focuses the
    // first descendant that is enabled, visible and takes Tab focus. If none is found, the focus
    // is left as it was.
    for (QWidget* widget = page->nextInFocusChain(); widget != page; widget = widget->nextInFocusChain()) {
        if (page->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() &&
            widget->isVisibleTo(page)) {
            widget->setFocus();
            return;
        }
    }
}

// The fields that can be refused all sit on the Standard page, so that page is brought forward
// before the focus moves.
void TcsEditDetail::Refuse(const QString& notice, QWidget* focus)
{
    ShowInfo(QString(), notice, QString());
    main->setCurrentWidget(pager);
    focus->setFocus();
}

void TcsEditDetail::btnOKClick()
{
    // While a tool waits for the browser nothing may be taken from the boxes; the same notice as
    // for a refused close says why.
    if (Busy) {
        FormCloseQuery();
        return;
    }
    // Moving the focus off an open grid cell makes its delegate commit the typed text before
    // SaveGrid reads the grid.
    btnOK->setFocus();
    // Sets the modified date to today and keeps the time of day already shown.
    dtModified->setDateTime(QDateTime(QDate::currentDate(), dtModified->time()));
    SaveGrid();
    // The checks run in this order: duplicate first, then empty name, then empty address. Only the
    // first failure is reported.
    if (CheckExist(edtName->text(), edtSite->currentText(), FieldList, edtFolder->text())) {
        Refuse(QStringLiteral("Duplicate Entry!"), edtName);
        return;
    }
    if (TrimBlanksAndControls(edtName->text()).isEmpty()) {
        Refuse(QStringLiteral("Please enter a Link Name"), edtName);
        return;
    }
    if (TrimBlanksAndControls(edtSite->currentText()).isEmpty()) {
        Refuse(QStringLiteral("Please enter a Link URL"), edtSite);
        return;
    }
    Accepted = true;
    SetModalResult(mrOk);
    // A close refused after all leaves nothing to save.
    if (ModalResult() == mrNone)
        Accepted = false;
}

// Clears Accepted before closing, so EditEntry writes nothing back.
void TcsEditDetail::btnCancelClick()
{
    Accepted = false;
    SetModalResult(mrCancel);
}

void TcsEditDetail::btnHelpClick()
{
    ShowHelpTopic(HelpTopicName);
}

void TcsEditDetail::mnuHelpQ3Click()
{
    mdFormHelp1->StartWhatsThis();
}

// The grid is shown only while tab 0, the Standard page, is current.
void TcsEditDetail::mainChange(int index)
{
    grPasswd->setVisible(index == 0);
}

// Redraws the cells so the delegate picks up the box's new state.
void TcsEditDetail::cbHideClick()
{
    grPasswd->viewport()->update();
}

// Appends a row of two empty items and makes its name cell current. It then focuses the grid, so
// the next key typed starts editing that cell.
void TcsEditDetail::btnPlusClick()
{
    const int row = grPasswd->rowCount();
    grPasswd->insertRow(row);
    grPasswd->setItem(row, 0, new QTableWidgetItem(QString()));
    grPasswd->setItem(row, 1, new QTableWidgetItem(QString()));
    grPasswd->selectRow(row);
    grPasswd->setCurrentCell(row, 0);
    grPasswd->setFocus();
    grPasswd->viewport()->update();
}

// Selection covers at most one row, so the first selected item gives the row to remove. With
// nothing selected, nothing happens.
void TcsEditDetail::btnDel2Click()
{
    const QList<QTableWidgetItem*> selected = grPasswd->selectedItems();
    if (selected.isEmpty())
        return;
    grPasswd->removeRow(selected.first()->row());
    grPasswd->viewport()->update();
}

// The menu is filled from KeywordList and opens at the mouse position.
void TcsEditDetail::btnKeywordClick()
{
    AddUnicKeywords(memPopup);
    memPopup->popup(QCursor::pos());
}

// Each keyword picked from the menu goes to mnuPopUpClick.
void TcsEditDetail::AddUnicKeywords(QMenu* menu)
{
    FillKeywordPickMenu(menu, KeywordList, this, [this](const QString& keyword) { mnuPopUpClick(keyword); });
}

// Appends with a comma separator, so "news" plus the pick "tech" becomes "news, tech". Then the
// Sort button is clicked to re-sort the whole list.
void TcsEditDetail::mnuPopUpClick(const QString& keyword)
{
    QString text = cbCategory->toPlainText();
    if (!text.isEmpty())
        text += QStringLiteral(", ");
    text += keyword;
    cbCategory->setPlainText(text);
    btnSortKeywords->Click();
}

// SortKeywords rewrites the text in place, and the sorted text replaces the memo's contents.
void TcsEditDetail::btnSortKeywordsClick()
{
    QString text = cbCategory->toPlainText();
    SortKeywords(text);
    cbCategory->setPlainText(text);
}

// The chosen file becomes the site address and its folder part fills the Folder box. FlushKeys
// runs whether or not a file was chosen.
void TcsEditDetail::btnDirClick()
{
    const QString fileName = ChooseFile();
    if (!fileName.isEmpty()) {
        edtSite->setEditText(fileName);
        edtFolder->setText(FolderPart(fileName));
    }
    for (int i = 0; i < 7; ++i)
        FlushKeys();
}

// The folder dialog opens at the stored folder only when that path exists as a directory;
// otherwise it gets an empty start folder.
void TcsEditDetail::btnPathClick()
{
    const QString folder = FolderPart(edtFolder->text());
    const QString start = !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
    const QString chosen = ChooseFolder(start);
    if (!chosen.isEmpty())
        edtFolder->setText(chosen);
    for (int i = 0; i < 8; ++i)
        FlushKeys();
}

void TcsEditDetail::btnNameClick()
{
    // The button took the focus from the note, so the stamp goes to the note last worked in.
    QTextEdit* target = m_lastNote ? m_lastNote.data() : memSum1;
    QString text;
    // If the date chooser is cancelled, nothing is inserted.
    if (!ChooseDateTime(text))
        return;
    // Inserts at the note's cursor and replaces any text selected there.
    target->textCursor().insertText(text);
}

// Both labels are refreshed whichever slider moved.
void TcsEditDetail::seRatingsChange()
{
    lblRatingA->setText(RatingLabel(seRatings->value()));
    lblImportanceA->setText(RatingLabel(seImportant->value()));
}

// A child of an editor, such as its viewport, counts as that editor, so a focus check matches
// whichever part holds the focus.
bool TcsEditDetail::IsNoteOrKeywordEditor(const QWidget* widget) const
{
    if (widget == nullptr)
        return false;
    for (const QWidget* editor :
         std::initializer_list<const QWidget*>{cbCategory, memSum1, memSum2, memComments, memAuthor}) {
        if (widget == editor || editor->isAncestorOf(widget))
            return true;
    }
    return false;
}

// Focus moving anywhere other than a note leaves m_lastNote as it was; the keyword memo never
// becomes the target.
void TcsEditDetail::NoteFocusChanged(QWidget* now)
{
    if (now == nullptr)
        return;
    for (QTextEdit* note : {memSum1, memSum2, memComments, memAuthor}) {
        if (now == note || note->isAncestorOf(now)) {
            m_lastNote = note;
            return;
        }
    }
}

bool TcsEditDetail::CellEditorOpen() const
{
    // The grid's cell editors are the only widgets inside its viewport.
    const QWidget* focused = focusWidget();
    return focused != nullptr && grPasswd->viewport()->isAncestorOf(focused);
}

// Only Enter keys are looked at. When a stroke begins, it records whether a button or an open grid
// cell had the focus, for FormKeyUp to read on release. Returning false lets the control have the
// key.
bool TcsEditDetail::FormKeyDown(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    switch (m_enterStroke.Follow(event)) {
    case KeyStroke::Began:
        m_enterTaken = dynamic_cast<TvaButton*>(focusWidget()) != nullptr || CellEditorOpen();
        return false;
    case KeyStroke::Foreign:
        // The repeats of an Enter held since before the editor came up (the one that opened it
        // from the list) reach no control here: no line breaks in a note, no button's click.
        return true;
    default:
        return false;
    }
}

bool TcsEditDetail::FormKeyUp(QKeyEvent* event)
{
    switch (event->key()) {
    // F1 and Escape act on release by clicking the Help and Cancel buttons, and the key goes no
    // further.
    case Qt::Key_F1:
        btnHelp->Click();
        return true;
    case Qt::Key_Escape:
        btnCancel->Click();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Only the release of an Enter pressed here clicks OK, once however long the key was held:
        // a repeat is no release, and an Enter pressed elsewhere (the one that opened the editor
        // from the list) is no stroke of the editor's.
        switch (m_enterStroke.Follow(event)) {
        case KeyStroke::Ended:
            break;
        case KeyStroke::Foreign:
            return true;
        default:
            return false;
        }
        // A focused button already acted on the press, and an open cell of the field grid took it
        // to end that cell only; the memos keep Enter for their line breaks.
        const bool taken = m_enterTaken;
        m_enterTaken = false;
        if (taken || IsNoteOrKeywordEditor(focusWidget()))
            return false;
        btnOK->Click();
        return true;
    }
    default:
        return false;
    }
}

// Refuses the close only while Busy is set, after telling the user to wait.
bool TcsEditDetail::FormCloseQuery()
{
    if (!Busy)
        return true;
    ShowInfo(QString(), QStringLiteral("The browser is still processing"),
             QStringLiteral("Please wait till the browser has finished before closing this Form."));
    return false;
}

// FormClose runs only when the close went through with a modal result still set.
void TcsEditDetail::done(int result)
{
    TForm::done(result);
    if (ModalResult() != mrNone)
        FormClose();
}

void TcsEditDetail::FormClose()
{
    Recapture.reset();
}

// The form lives on the stack for one edit. rec is changed only when the user accepted, and that
// same flag is returned.
bool EditEntry(EntryStore& store, caBlock& rec, const QStringList& keywords, bool mode, QWidget* parent)
{
    TcsEditDetail form(store, keywords, parent);
    form.LoadRecord(rec, mode);
    form.ShowModal();
    if (form.Accepted)
        form.SaveRecord(rec);
    return form.Accepted;
}
