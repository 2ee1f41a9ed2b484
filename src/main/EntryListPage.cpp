#include "main/EntryListPage.h"

#include "app/Session.h"
#include "main/CommandActions.h"
#include "main/EntryTableModel.h"
#include "main/TcsMainStyle.h"
#include "toolkit/KeyRepeat.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

EntryListPage::EntryListPage(Session& session, CommandActions& commands, QWidget* parent)
    : QWidget(parent), m_session(session), m_commands(commands)
{
    setObjectName(QStringLiteral("tsA"));
    QWidget* pnlSearch = BuildSearchPanel();
    BuildKeywordList();
    BuildGrid();

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(grKeywords);
    splitter->addWidget(passgrid);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({150, 480});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnlSearch);
    layout->addWidget(splitter, 1);

    connect(&m_session, &Session::RowsChanged, this, &EntryListPage::ShowEntryRows);
    connect(&m_session, &Session::KeywordRowsChanged, this, &EntryListPage::ShowKeywordRows);
    connect(&m_session, &Session::ListsCleared, this, &EntryListPage::Clear);
    // The lock hides the page, but what its widgets hold stays readable (to the accessibility bus,
    // for one): while the list is locked they hold nothing.
    connect(&m_session, &Session::PageChanged, this, &EntryListPage::FollowLock);
    connect(&m_session, &Session::LockedDown, this, &EntryListPage::FollowLock);
}

QWidget* EntryListPage::BuildSearchPanel()
{
    auto* pnlSearch = new QWidget(this);
    pnlSearch->setObjectName(QStringLiteral("pnlSearch"));
    PaintWithFormColor(pnlSearch);
    auto* lblSearch = new QLabel(QStringLiteral("Search:"), pnlSearch);
    lblSearch->setObjectName(QStringLiteral("lblSearch"));
    lblSearch->setStyleSheet(QStringLiteral("color: %1;")
                                 .arg(TcsMainStyle::Instance()
                                          ? TcsMainStyle::Instance()->GetTextColor().name()
                                          : QStringLiteral("#ffffff")));
    edtSearch = new QComboBox(pnlSearch);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->setEditable(true);
    edtSearch->setInsertPolicy(QComboBox::NoInsert);
    // The combo box takes the user's keys itself and hands them to its line edit directly, past
    // any event filter there: the edits are taken from the line edit's signal, and the other keys
    // from the combo box (eventFilter).
    connect(edtSearch->lineEdit(), &QLineEdit::textEdited, this, &EntryListPage::edtSearchKeyUp);
    // The lists the session reads on its own (after an accepted password) use the filters as the
    // page shows them.
    connect(edtSearch, &QComboBox::currentTextChanged, &m_session, &Session::SetSearchText);
    edtSearch->installEventFilter(this);
    cbShowDeleted = new QCheckBox(QStringLiteral("Show Deleted"), pnlSearch);
    cbShowDeleted->setObjectName(QStringLiteral("cbShowDeleted"));
    cbShowDeleted->hide();
    connect(cbShowDeleted, &QCheckBox::clicked, this, &EntryListPage::cbShowDeletedClick);
    connect(cbShowDeleted, &QCheckBox::toggled, &m_session, &Session::SetShowDeleted);
    auto* searchLayout = new QHBoxLayout(pnlSearch);
    searchLayout->addWidget(lblSearch);
    searchLayout->addWidget(edtSearch, 1);
    searchLayout->addWidget(cbShowDeleted);
    return pnlSearch;
}

void EntryListPage::BuildKeywordList()
{
    grKeywords = new QTableWidget(0, 1, this);
    grKeywords->setObjectName(QStringLiteral("grKeywords"));
    grKeywords->setHorizontalHeaderLabels({QStringLiteral("Keywords (0)")});
    grKeywords->horizontalHeader()->setStretchLastSection(true);
    grKeywords->verticalHeader()->hide();
    grKeywords->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grKeywords->setSelectionBehavior(QAbstractItemView::SelectRows);
    grKeywords->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab goes on to the next control, as in every list of the desktop; a table's own Tab steps
    // from cell to cell and round again, and would hold the keyboard in it.
    grKeywords->setTabKeyNavigation(false);
    connect(grKeywords, &QTableWidget::cellClicked, this, [this](int row, int) {
        grKeywordsCellClick(row, grKeywords->item(row, 0) ? grKeywords->item(row, 0)->text() : QString());
    });
    connect(grKeywords->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this] { grKeywordsCellClick(-1, QString()); });
}

void EntryListPage::BuildGrid()
{
    passgrid = new QTableView(this);
    passgrid->setObjectName(QStringLiteral("passgrid"));
    passgridModel = new EntryTableModel(passgrid);
    passgridModel->setObjectName(QStringLiteral("passgridModel"));
    passgrid->setModel(passgridModel);
    passgrid->setColumnHidden(EntryTableModel::passgrid_Tag, true);
    passgrid->setColumnHidden(EntryTableModel::hintCache, true);
    passgrid->horizontalHeader()->setStretchLastSection(true);
    // A click on the "Links" header turns the column's direction; the list is kept sorted that way.
    passgrid->horizontalHeader()->setSectionsClickable(true);
    passgrid->horizontalHeader()->setSortIndicatorShown(true);
    passgrid->horizontalHeader()->setSortIndicator(EntryTableModel::gridlink, Qt::AscendingOrder);
    connect(passgrid->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) {
                if (column == EntryTableModel::gridlink)
                    gridlinkSortChanged(order == Qt::AscendingOrder);
            });
    passgrid->verticalHeader()->hide();
    passgrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    passgrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    passgrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    passgrid->setTabKeyNavigation(false);
    passgrid->setMouseTracking(true);
    passgrid->viewport()->setMouseTracking(true);
    passgrid->installEventFilter(this);
    passgrid->viewport()->installEventFilter(this);
    QMenu* pmCat = BuildGridMenu();
    // A double click edits the entry, once per double click.
    connect(passgrid, &QTableView::doubleClicked, this,
            [this] { m_commands.Run(QStringLiteral("btnPEdit")); });
    passgrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(passgrid, &QWidget::customContextMenuRequested, this, [this, pmCat](const QPoint& pos) {
        for (QAction* action : pmCat->actions())
            action->setEnabled(m_commands.Action(action->data().toString())->isEnabled());
        pmCat->popup(passgrid->viewport()->mapToGlobal(pos));
    });
}

QMenu* EntryListPage::BuildGridMenu()
{
    auto* pmCat = new QMenu(passgrid);
    pmCat->setObjectName(QStringLiteral("pmCat"));
    // Each item runs its command as the ribbon would, and is refused the same way.
    for (const CommandRow* row : CommandTable::GridMenuRows()) {
        QAction* action = pmCat->addAction(row->menuCaption);
        action->setObjectName(row->menuName);
        const QString command = row->name;
        action->setData(command);
        connect(action, &QAction::triggered, this, [this, command] { m_commands.Run(command); });
    }
    return pmCat;
}

bool EntryListPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == passgrid && event->type() == QEvent::KeyPress)
        passgridKeyDown(static_cast<QKeyEvent*>(event));
    if (watched == passgrid->viewport() && event->type() == QEvent::MouseMove)
        passgridMouseMove();
    // A key that edits the text has reloaded the list already (textEdited); the others (arrows,
    // Home, End) read the file again as well.
    if (watched == edtSearch && event->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent*>(event)->text().isEmpty())
        edtSearchKeyUp();
    return QWidget::eventFilter(watched, event);
}

void EntryListPage::passgridKeyDown(QKeyEvent* event)
{
    // A held Enter edits once: its repeats would open the editor again as soon as the editor
    // closed, or reach the list in place of the editor that the first press opened.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !IsKeyRepeat(event))
        m_commands.Run(QStringLiteral("btnPEdit"));
    emit PositionShown(QStringLiteral("%1/-/%2").arg(CurrentRow() + 1).arg(passgridModel->rowCount()));
}

void EntryListPage::passgridMouseMove()
{
    if ((m_tooltipsPaused && m_tooltipsPaused()) || passgridModel->rowCount() == 0)
        return;
    const QModelIndex current = passgrid->currentIndex();
    const int n = current.isValid() ? current.row() + 1 : 0;
    if (current.isValid())
        passgrid->setToolTip(passgridModel->Rows().value(current.row()).Tooltip());
    emit PositionShown(QStringLiteral("%1/%1/%2").arg(n).arg(passgridModel->rowCount()));
}

int EntryListPage::SelectedId() const
{
    const QModelIndex current = passgrid->currentIndex();
    if (!current.isValid() || !passgrid->selectionModel()->isRowSelected(current.row(), {}))
        return 0;
    return passgridModel->Rows().value(current.row()).id.toInt();
}

QList<int> EntryListPage::SelectedIdsFromLast() const
{
    QList<int> positions;
    for (const QModelIndex& index : passgrid->selectionModel()->selectedIndexes()) {
        if (!positions.contains(index.row()))
            positions << index.row();
    }
    std::sort(positions.begin(), positions.end(), std::greater<int>());
    QList<int> ids;
    for (int row : positions)
        ids << passgridModel->Rows().value(row).id.toInt();
    return ids;
}

int EntryListPage::CurrentRow() const
{
    const QModelIndex current = passgrid->currentIndex();
    return current.isValid() ? current.row() : -1;
}

bool EntryListPage::SelectEntryRow(int id)
{
    const QVector<EntryRow>& rows = passgridModel->Rows();
    for (int row = 0; row < rows.size(); ++row) {
        if (rows.at(row).id.toInt() == id) {
            passgrid->selectRow(row);
            return true;
        }
    }
    return false;
}

QStringList EntryListPage::KeywordRows() const
{
    QStringList list;
    for (int row = 0; row < grKeywords->rowCount(); ++row)
        list << (grKeywords->item(row, 0) ? grKeywords->item(row, 0)->text() : QString());
    return list;
}

QString EntryListPage::SearchText() const
{
    // While the lock keeps the box empty, the search is still the one it gives back: a reload of
    // the lists meanwhile (the window back from the tray) or the release of the key that locked
    // keeps the list filtered by it.
    return m_concealed ? m_shownPlace.searchText : edtSearch->currentText();
}

void EntryListPage::ShowSelectItemHint()
{
    emit HintShown(QStringLiteral("Please select an item"));
}

void EntryListPage::LoadLists()
{
    m_session.SetSearchText(SearchText());
    m_session.SetShowDeleted(cbShowDeleted->isChecked());
    m_session.LoadLists();
}

void EntryListPage::ShowEntryRows()
{
    if (m_concealed)
        return;
    passgridModel->SetRows(m_session.Lists().Rows());
    passgridModel->SetHeaderCaption(m_session.FilterCaption());
}

void EntryListPage::ShowEntryRow(int row)
{
    if (m_concealed)
        return;
    passgridModel->UpdateRow(row, m_session.Lists().Rows().at(row));
}

void EntryListPage::ShowKeywordRows()
{
    if (m_concealed)
        return;
    const QStringList& rows = m_session.Lists().KeywordRows();
    grKeywords->setUpdatesEnabled(false);
    grKeywords->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < rows.size(); ++i)
        grKeywords->setItem(i, 0, new QTableWidgetItem(rows.at(i)));
    grKeywords->setHorizontalHeaderLabels({m_session.KeywordsCaption()});
    grKeywords->setUpdatesEnabled(true);
}

void EntryListPage::edtSearchKeyUp()
{
    m_session.Search(SearchText());
}

void EntryListPage::grKeywordsCellClick(int row, const QString& keyword)
{
    if (row >= 0) {
        m_session.SetKeywordFilter(keyword == EntryLists::AllSites() ? QString() : keyword);
        m_session.Search(SearchText());
        return;
    }
    ShowEntryRows();
}

void EntryListPage::gridlinkSortChanged(bool ascending)
{
    const int selected = SelectedId();
    m_session.SortEntries(ascending);
    if (selected != 0)
        SelectEntryRow(selected);
}

void EntryListPage::cbShowDeletedClick()
{
    const int selected = SelectedId();
    LoadLists();
    SelectEntryRow(selected);
}

void EntryListPage::Clear()
{
    grKeywords->setRowCount(0);
    passgridModel->Clear();
}

void EntryListPage::FollowLock()
{
    const bool hidden = m_session.Locked() && m_session.Page() != pgList;
    if (hidden && !m_concealed)
        Conceal();
    else if (!hidden && m_concealed)
        Reveal();
}

void EntryListPage::Conceal()
{
    m_shownPlace.selectedIds = SelectedIdsFromLast();
    const QModelIndex current = passgrid->currentIndex();
    m_shownPlace.currentId = current.isValid() ? passgridModel->Rows().value(current.row()).id.toInt() : 0;
    m_shownPlace.gridScroll = passgrid->verticalScrollBar()->value();
    m_shownPlace.keywordRow = grKeywords->currentRow();
    m_shownPlace.keywordScroll = grKeywords->verticalScrollBar()->value();
    m_shownPlace.searchText = SearchText();
    m_concealed = true;
    SetSearchBoxText(QString());
    Clear();
    grKeywords->setHorizontalHeaderLabels({QStringLiteral("Keywords (0)")});
    passgridModel->SetHeaderCaption(QStringLiteral("Links"));
    // The grid's tooltip is the last entry the mouse was over.
    passgrid->setToolTip(QString());
    QToolTip::hideText();
}

void EntryListPage::Reveal()
{
    m_concealed = false;
    ShowEntryRows();
    ShowKeywordRows();
    const ShownPlace place = m_shownPlace;
    m_shownPlace = {};
    SetSearchBoxText(place.searchText);
    QItemSelection selection;
    const QVector<EntryRow>& rows = passgridModel->Rows();
    const int lastColumn = passgridModel->columnCount() - 1;
    for (int row = 0; row < rows.size(); ++row) {
        const int id = rows.at(row).id.toInt();
        if (id == place.currentId)
            passgrid->selectionModel()->setCurrentIndex(passgridModel->index(row, 0),
                                                        QItemSelectionModel::NoUpdate);
        if (place.selectedIds.contains(id))
            selection.select(passgridModel->index(row, 0), passgridModel->index(row, lastColumn));
    }
    passgrid->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    passgrid->verticalScrollBar()->setValue(place.gridScroll);
    if (place.keywordRow >= 0 && place.keywordRow < grKeywords->rowCount())
        grKeywords->setCurrentCell(place.keywordRow, 0);
    grKeywords->verticalScrollBar()->setValue(place.keywordScroll);
}

void EntryListPage::SetSearchBoxText(const QString& text)
{
    // The session goes on filtering by the search while the box is empty: the list an accepted
    // password reads is the one the search given back to the box asks for.
    const QSignalBlocker quiet(edtSearch);
    // A new text also drops the box's undo steps, which still held the search.
    edtSearch->setEditText(text);
    // The box's completer keeps the last text typed as the start of its matches.
    if (QCompleter* completer = edtSearch->completer())
        completer->setCompletionPrefix(text);
}
