/*
 * Builds and runs the Privacy dialog: a tab widget of four pages, each with a read-only grid, a
 * count label and a row of buttons placed in numbered slots. Each button carries the page it acts
 * on as a property, so a few shared slots serve all pages by reading the sender's tag. Opening the
 * dialog or switching tabs loads that page's list from m_cleaner. Every clear button calls the
 * cleaner, then reloads the page and shows each returned error in its own message. Export copies a
 * grid's cells into a comma-separated file at a path from ChooseFileName.
 */
#include "tools/privacy/TcsPrivacy.h"

#include "platform/AtomicFile.h"
#include "platform/SpecialFolders.h"
#include "toolkit/DialogService.h"
#include "toolkit/TvaButton.h"
#include "tools/ToolControls.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <algorithm>

namespace {

// Passed to ToolDialog as the dialog's help topic.
const QString HelpTopicName = QStringLiteral("admin-tab");
// Dynamic property names set on each button. The tag is the Page a shared handler works on (read
// by tagOf); the slot is the button's place in its row (read by FitButtonRows).
const char* const TagProperty = "Tag";
const char* const SlotProperty = "Slot";

// Tab indices, in the order the constructor adds the pages. mainChange receives the tab widget's
// index and treats it as one of these, so the two orders must stay in step.
enum Page
{
    CookiesPage = 0,
    HistoryPage = 1,
    TempPage = 2,
    RecentPage = 3
};

// A read-only grid with one column per header and no row numbers; wholeRows picks row or
// single-cell selection. Each header click sorts that column ascending once rather than toggling,
// and sorting is not kept on, so a reload shows the cleaner's order again. Its 602-pixel width is
// what FitButtonRows widens.
QTableWidget* makeGrid(QWidget* page, const QString& name, const QStringList& headers, bool wholeRows)
{
    auto* grid = new QTableWidget(0, int(headers.size()), page);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(headers);
    grid->setGeometry(6, 6, 602, 280);
    grid->setShowGrid(true);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(wholeRows ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->horizontalHeader()->setSectionsClickable(true);
    QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, grid,
                     [grid](int column) { grid->sortItems(column, Qt::AscendingOrder); });
    return grid;
}

// The label sits below the grid; LoadPage fills its text.
QLabel* makeCountLabel(QWidget* page, const QString& name)
{
    return MakeLabel(page, name, QString(), QRect(8, 296, 240, 18));
}

// The initial rectangle puts slot 5 at x = 6 + 5 × 101 = 511. FitButtonRows later recomputes every
// position from the stored slot.
TvaButton* makeButton(QWidget* page, const QString& name, const QString& caption, int tag, int slot)
{
    // Six places in a row under the grid, the last one for Close.
    TvaButton* button = MakeButton(page, name, caption, QString(), QRect(6 + slot * 101, 322, 96, 40));
    button->setProperty(TagProperty, tag);
    button->setProperty(SlotProperty, slot);
    return button;
}

// Without a sender, as when a slot is called directly, the tag is 0 and the handler acts on the
// cookies page.
int tagOf(const QObject* sender)
{
    return sender ? sender->property(TagProperty).toInt() : 0;
}

// The default branch serves the recent-documents page and any index beyond it.
QString pageCountText(int page)
{
    switch (page) {
    case CookiesPage:
        return QStringLiteral("Cookies count: ");
    case HistoryPage:
        return QStringLiteral("History count: ");
    case TempPage:
        return QStringLiteral("Temporary Browser Files count: ");
    default:
        return QStringLiteral("Recent document count: ");
    }
}

// Updates are off while the items are made, so the grid repaints once. Resetting the row count to
// 0 first drops the old items. A row shorter than the column count leaves empty cells, since
// QStringList::value gives an empty string past the end; extra entries are ignored.
void fillGrid(QTableWidget* grid, const PrivacyRows& rows)
{
    grid->setUpdatesEnabled(false);
    grid->setRowCount(0);
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < grid->columnCount(); ++c)
            grid->setItem(r, c, new QTableWidgetItem(rows.at(r).value(c)));
    }
    grid->setUpdatesEnabled(true);
}

} // namespace

// The pages must be created in Page order. Close buttons all carry tag 0; their handler does not
// read it. Slots without a button stay empty, for instance slot 3 on the history page.
TcsPrivacy::TcsPrivacy(const PrivacySources& sources)
    : ToolDialog(QStringLiteral("csPrivacy"), QStringLiteral("Privacy"), 630, 410, HelpTopicName),
      m_cleaner(sources)
{
    main = new QTabWidget(this);
    main->setObjectName(QStringLiteral("main"));
    main->setGeometry(4, 4, 622, 402);
    const QList<QWidget*> pages{
        MakePage(main, QStringLiteral("tsCookies"), QStringLiteral("  Cookies  ")),
        MakePage(main, QStringLiteral("tsHistory"), QStringLiteral("  History  ")),
        MakePage(main, QStringLiteral("tsTemp"), QStringLiteral("  Temporary Cache  ")),
        MakePage(main, QStringLiteral("tsRecent"), QStringLiteral("  Recent Files  "))};

    grCookiesGrid =
        makeGrid(pages[CookiesPage], QStringLiteral("grCookiesGrid"),
                 {QStringLiteral("Domain"), QStringLiteral("Domain 2"), QStringLiteral("Browser")}, true);
    lblC1 = makeCountLabel(pages[CookiesPage], QStringLiteral("lblC1"));
    btExp = makeButton(pages[CookiesPage], QStringLiteral("btExp"), QStringLiteral("Export to .csv"), 0, 0);
    btnClearNSCookie = makeButton(pages[CookiesPage], QStringLiteral("btnClearNSCookie"),
                                  QStringLiteral("Clear \r\nNetscape Cookies"), 0, 1);
    btnClearIECookie = makeButton(pages[CookiesPage], QStringLiteral("btnClearIECookie"),
                                  QStringLiteral("Clear \r\nBrowser Cookies"), 0, 2);
    btnClearCookie = makeButton(pages[CookiesPage], QStringLiteral("btnClearCookie"),
                                QStringLiteral("Clear \r\nSelected Cookie"), 0, 3);
    btnClearAllCookies = makeButton(pages[CookiesPage], QStringLiteral("btnClearAllCookies"),
                                    QStringLiteral("Clear All \r\nCookies"), 0, 4);
    btnCloseCook =
        makeButton(pages[CookiesPage], QStringLiteral("btnCloseCook"), QStringLiteral("Close"), 0, 5);

    grHistoryGrid = makeGrid(pages[HistoryPage], QStringLiteral("grHistoryGrid"),
                             {QStringLiteral("URL"), QStringLiteral("URL2"), QStringLiteral("Access"),
                              QStringLiteral("Hits"), QStringLiteral("Browser")},
                             true);
    lblHisA = makeCountLabel(pages[HistoryPage], QStringLiteral("lblHisA"));
    btnExportCSV = makeButton(pages[HistoryPage], QStringLiteral("btnExportCSV"),
                              QStringLiteral("Export to .csv"), 1, 0);
    btnClearNS = makeButton(pages[HistoryPage], QStringLiteral("btnClearNS"),
                            QStringLiteral("Clear \r\nNetscape History"), 1, 1);
    btnClearIEHistory = makeButton(pages[HistoryPage], QStringLiteral("btnClearIEHistory"),
                                   QStringLiteral("Clear \r\nBrowser History"), 1, 2);
    btnClearAllHistory = makeButton(pages[HistoryPage], QStringLiteral("btnClearAllHistory"),
                                    QStringLiteral("Clear \r\nAll History"), 1, 4);
    btnCloseHis =
        makeButton(pages[HistoryPage], QStringLiteral("btnCloseHis"), QStringLiteral("Close"), 0, 5);

    grTempGrid = makeGrid(
        pages[TempPage], QStringLiteral("grTempGrid"),
        {QStringLiteral("Source URL"), QStringLiteral("Local Filename"), QStringLiteral("Browser")}, false);
    lblTempA = makeCountLabel(pages[TempPage], QStringLiteral("lblTempA"));
    btnClearTemp = makeButton(pages[TempPage], QStringLiteral("btnClearTemp"), QStringLiteral("Clear"), 2, 4);
    btnCloseTemp = makeButton(pages[TempPage], QStringLiteral("btnCloseTemp"), QStringLiteral("Close"), 0, 5);

    grRec = makeGrid(pages[RecentPage], QStringLiteral("grRec"), {QStringLiteral("Recent Files List")}, true);
    lblRecentA = makeCountLabel(pages[RecentPage], QStringLiteral("lblRecentA"));
    btnExportRecent = makeButton(pages[RecentPage], QStringLiteral("btnExportRecent"),
                                 QStringLiteral("Export to .csv"), 3, 0);
    btnClearRecent =
        makeButton(pages[RecentPage], QStringLiteral("btnClearRecent"), QStringLiteral("Clear"), 3, 4);
    btnCloseRec = makeButton(pages[RecentPage], QStringLiteral("btnCloseRec"), QStringLiteral("Close"), 0, 5);

    // Buttons doing the same job on different pages share one slot, and each reads the tag set
    // above to choose its page. The temporary-files page has no export button.
    for (TvaButton* button : {btExp, btnExportCSV, btnExportRecent})
        connect(button, &QAbstractButton::clicked, this, &TcsPrivacy::btExpClick);
    for (TvaButton* button : {btnClearNSCookie, btnClearNS})
        connect(button, &QAbstractButton::clicked, this, &TcsPrivacy::ClearNetSC);
    for (TvaButton* button : {btnClearIECookie, btnClearIEHistory})
        connect(button, &QAbstractButton::clicked, this, &TcsPrivacy::clIE);
    for (TvaButton* button : {btnClearAllCookies, btnClearAllHistory, btnClearTemp, btnClearRecent})
        connect(button, &QAbstractButton::clicked, this, &TcsPrivacy::btnClearAllCookiesClick);
    for (TvaButton* button : {btnCloseCook, btnCloseHis, btnCloseTemp, btnCloseRec})
        connect(button, &QAbstractButton::clicked, this, &TcsPrivacy::btnCloseRecClick);
    connect(btnClearCookie, &QAbstractButton::clicked, this, &TcsPrivacy::btnClearCookieClick);
    // Each tab change reloads the page shown, so a list is fetched only when its page is looked
    // at.
    connect(main, &QTabWidget::currentChanged, this, &TcsPrivacy::mainChange);

    // Runs after every button exists, because it measures them all.
    FitButtonRows();

    // Assigned last so tests can replace it after construction; the default opens a save dialog
    // parented to this one.
    ChooseFileName = [this](const QString& suggested) { return RunFileDialog(suggested); };
}

void TcsPrivacy::FitButtonRows()
{
    // Every slot of the rows under the grids takes the widest caption (two lines at most), and the
    // dialog grows with the rows when the desktop's font needs more than its usual width.
    const QList<TvaButton*> buttons = main->findChildren<TvaButton*>();
    // The slot starts at the design size of 96 × 40 and only grows, taking the largest size hint
    // of any button on any page, so all rows share one size.
    QSize slot(96, 40);
    for (const TvaButton* button : buttons)
        slot = slot.expandedTo(button->sizeHint());
    // Buttons are 5 pixels apart. For a slot 120 wide the pitch is 125 and grow = 6 + 750 − 602 −
    // 5 = 149, which widens the dialog, the tab widget and each grid by 149.
    const int pitch = slot.width() + 5;
    for (TvaButton* button : buttons)
        button->setGeometry(6 + button->property(SlotProperty).toInt() * pitch, 322, slot.width(),
                            slot.height());
    const int grow = std::max(0, 6 + 6 * pitch - 602 - 5);
    // Extra height lengthens the buttons downward from y 322. The grids keep their height, and the
    // dialog and tab widget grow by the same amount.
    const int taller = slot.height() - 40;
    if (grow == 0 && taller == 0)
        return;
    // The dialog's size is fixed from here on.
    setFixedSize(width() + grow, height() + taller);
    main->resize(main->width() + grow, main->height() + taller);
    for (QTableWidget* grid : main->findChildren<QTableWidget*>())
        grid->resize(grid->width() + grow, grid->height());
}

// Only the first showing loads a page; later shows keep whatever tab and lists were there.
void TcsPrivacy::showEvent(QShowEvent* event)
{
    ToolDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // The dialog opens on the cookie list.
    const QSignalBlocker quiet(main);
    // The blocker above stops currentChanged from reaching mainChange, and the direct call below
    // does the load. Together they give exactly one load whether or not the cookies tab was
    // already current, since setCurrentIndex emits nothing when the index does not change.
    main->setCurrentIndex(CookiesPage);
    mainChange(CookiesPage);
}

// Unknown indices map to the recent-documents grid, as in CountLabelOf.
QTableWidget* TcsPrivacy::GridOf(int page) const
{
    switch (page) {
    case CookiesPage:
        return grCookiesGrid;
    case HistoryPage:
        return grHistoryGrid;
    case TempPage:
        return grTempGrid;
    default:
        return grRec;
    }
}

QLabel* TcsPrivacy::CountLabelOf(int page) const
{
    switch (page) {
    case CookiesPage:
        return lblC1;
    case HistoryPage:
        return lblHisA;
    case TempPage:
        return lblTempA;
    default:
        return lblRecentA;
    }
}

// The work runs on the GUI thread and blocks the event loop. Pending events are therefore
// processed in several passes before the wait cursor is set and again before work starts, so the
// cursor and any repaint reach the screen first. The same happens afterwards, so the refreshed
// grid is drawn before the cursor returns.
void TcsPrivacy::Busy(const std::function<void()>& work)
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    setCursor(Qt::WaitCursor);
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    work();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    unsetCursor();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// One message per error, in order; an empty list shows nothing.
void TcsPrivacy::ShowErrors(const QStringList& errors)
{
    for (const QString& error : errors)
        ShowInfo(QString(), MessageLine(error), QString());
}

// Picks the cleaner's list by page; any index past TempPage is treated as recent documents.
void TcsPrivacy::LoadPage(int page)
{
    PrivacyList list;
    switch (page) {
    case CookiesPage:
        list = m_cleaner.CookieList();
        break;
    case HistoryPage:
        list = m_cleaner.HistoryList();
        break;
    case TempPage:
        list = m_cleaner.TempList();
        break;
    default:
        list = m_cleaner.RecentList();
        break;
    }
    fillGrid(GridOf(page), list.rows);
    // The count is read from the grid after filling, so it equals the number of rows the cleaner
    // returned.
    CountLabelOf(page)->setText(pageCountText(page) + QString::number(GridOf(page)->rowCount()));
    // Errors are shown after the grid is filled, so whatever was read appears behind the messages.
    ShowErrors(list.errors);
}

void TcsPrivacy::mainChange(int index)
{
    Busy([this, index] { LoadPage(index); });
}

// Shared by the cookies and history pages: tag 0 clears the browser's cookies, and any other tag
// clears its history. The page is reloaded even when clearing reported errors, so the grid shows
// what remains.
void TcsPrivacy::clIE()
{
    const int page = tagOf(sender());
    Busy([this, page] {
        ShowErrors(page == CookiesPage ? m_cleaner.ClearIECookies() : m_cleaner.ClearIEHistory());
        LoadPage(page);
    });
}

// The Netscape counterpart of clIE, choosing cookies or history the same way by the sender's tag.
void TcsPrivacy::ClearNetSC()
{
    const int page = tagOf(sender());
    Busy([this, page] {
        ShowErrors(page == CookiesPage ? m_cleaner.ClearNetscapeCookies() : m_cleaner.ClearNetscapeHistory());
        LoadPage(page);
    });
}

// Serves the clear-all button of every page. On the cookies and history pages both browsers are
// cleared in turn. Errors from the first are shown before the second runs, and the second runs
// whatever the first reported.
void TcsPrivacy::btnClearAllCookiesClick()
{
    const int page = tagOf(sender());
    Busy([this, page] {
        switch (page) {
        case CookiesPage:
            ShowErrors(m_cleaner.ClearIECookies());
            ShowErrors(m_cleaner.ClearNetscapeCookies());
            break;
        case HistoryPage:
            ShowErrors(m_cleaner.ClearIEHistory());
            ShowErrors(m_cleaner.ClearNetscapeHistory());
            break;
        case TempPage:
            ShowErrors(m_cleaner.ClearTempFiles());
            break;
        default:
            ShowErrors(m_cleaner.ClearRecentDocs());
            break;
        }
        LoadPage(page);
    });
}

// Works on the row of the first selected cell and always passes that row's first column, the
// domain, whichever cell was clicked. With no selection nothing happens, and a missing item passes
// an empty string.
void TcsPrivacy::btnClearCookieClick()
{
    const QList<QTableWidgetItem*> selected = grCookiesGrid->selectedItems();
    if (selected.isEmpty())
        return;
    const QTableWidgetItem* domain = grCookiesGrid->item(selected.constFirst()->row(), 0);
    const QString text = domain ? domain->text() : QString();
    // Busy runs the lambda before returning, so the reference to text stays valid.
    Busy([this, &text] {
        ShowErrors(m_cleaner.ClearSelectedCookie(text));
        LoadPage(CookiesPage);
    });
}

void TcsPrivacy::btnCloseRecClick()
{
    close();
}

// The default for ChooseFileName. Overwrite confirmation is off here because ExportGridCSV asks
// through WriteFileAsked instead, and a typed name without a suffix gets .csv. Cancelling, or
// accepting with no file, gives an empty string.
QString TcsPrivacy::RunFileDialog(const QString& suggested)
{
    QFileDialog dlgSave(this, QStringLiteral("Export to .csv"), suggested,
                        QStringLiteral("Comma-separated files (*.csv);;All files (*)"));
    dlgSave.setObjectName(QStringLiteral("dlgSave"));
    dlgSave.setAcceptMode(QFileDialog::AcceptSave);
    // Whether an existing file is replaced is asked after the choice.
    dlgSave.setOption(QFileDialog::DontConfirmOverwrite);
    dlgSave.setDefaultSuffix(QStringLiteral("csv"));
    if (dlgSave.exec() != QDialog::Accepted || dlgSave.selectedFiles().isEmpty())
        return QString();
    return dlgSave.selectedFiles().constFirst();
}

void TcsPrivacy::ExportGridCSV(QTableWidget* grid, const QString& fileName)
{
    // The suggestion lands in the user's Documents folder, or is the bare file name when that
    // folder is unknown.
    const QString documents = SpecialFolderPath(SpecialFolder::Documents);
    const QString path =
        ChooseFileName(documents.isEmpty() ? fileName : documents + QLatin1Char('/') + fileName);
    if (path.isEmpty())
        return;
    // Headers and cells are copied in the grid's current order, including any sort from a header
    // click; a cell without an item exports as empty.
    QStringList headers;
    for (int c = 0; c < grid->columnCount(); ++c)
        headers << grid->horizontalHeaderItem(c)->text();
    PrivacyRows rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < grid->columnCount(); ++c)
            row << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
        rows << row;
    }
    const QByteArray bytes = GridCsvBytes(headers, rows);
    QString message;
    // The first write does not replace an existing file. When it reports Exists, its message is
    // put as a yes/no question. Any answer other than 1 abandons the export; otherwise the write
    // is repeated with replacing allowed.
    FileWriteOutcome outcome = WriteFileAsked(path, bytes, false, &message);
    if (outcome == FileWriteOutcome::Exists) {
        if (AskYesNo(QString(), MessageLine(message), QString()) != 1)
            return;
        outcome = WriteFileAsked(path, bytes, true, &message);
    }
    // Any other outcome, including a failed second write, is reported with the message
    // WriteFileAsked filled in.
    if (outcome != FileWriteOutcome::Written)
        ShowInfo(QString(), MessageLine(message), QString());
}

// Only the cookies, history and recent pages have export buttons; any other tag does nothing.
void TcsPrivacy::btExpClick()
{
    switch (tagOf(sender())) {
    case CookiesPage:
        ExportGridCSV(grCookiesGrid, QStringLiteral("cookies.csv"));
        break;
    case HistoryPage:
        ExportGridCSV(grHistoryGrid, QStringLiteral("history.csv"));
        break;
    case RecentPage:
        ExportGridCSV(grRec, QStringLiteral("Recent.csv"));
        break;
    default:
        break;
    }
}

// The dialog lives on the stack, so it is destroyed as soon as ShowModal returns.
void ShowPrivacy(ChromiumBrowser* browser, const QString& browserProfile)
{
    TcsPrivacy form(ProgramPrivacySources(browser, browserProfile));
    form.ShowModal();
}
