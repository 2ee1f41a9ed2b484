/*
 * Lists and deletes duplicate entries. btnShowDuplicatesClick rebuilds the grid from
 * FindDuplicates over the entries read from the session. Each row shows the name and address in
 * one cell and keeps the entry id as text in a hidden tag column. btnDeleteClick reads that id to
 * delete each selected entry through DeleteToolEntry. The list is filled when the program shows
 * the dialog.
 */
#include "tools/duplicates/TcsToolsDuplicates.h"

#include "app/Session.h"
#include "toolkit/TvaButton.h"
#include "tools/ToolControls.h"
#include "tools/ToolEntries.h"
#include "tools/duplicates/DuplicateSearch.h"

#include <QHeaderView>
#include <QLabel>
#include <QShowEvent>
#include <QTreeWidget>

namespace {

constexpr int ValuesColumn = 0;
constexpr int TagColumn = 1;

} // namespace

TcsToolsDuplicates::TcsToolsDuplicates(Session& session)
    : ToolDialog(QStringLiteral("csToolsDuplicates"), QStringLiteral("Check Duplicates by URL"), 540, 440,
                 QStringLiteral("admin-tab")),
      m_session(session)
{
    ItemGrid = new QTreeWidget(this);
    ItemGrid->setObjectName(QStringLiteral("ItemGrid"));
    ItemGrid->setColumnCount(2);
    ItemGrid->setHeaderHidden(true);
    ItemGrid->setRootIsDecorated(false);
    ItemGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ItemGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The tag column stays hidden, but btnDeleteClick still reads each entry's id from it.
    ItemGrid->setColumnHidden(TagColumn, true);
    ItemGrid->header()->setSectionResizeMode(ValuesColumn, QHeaderView::Stretch);
    ItemGrid->setGeometry(8, 8, 524, 350);

    ValuesFooter = new QLabel(FooterStart, this);
    ValuesFooter->setObjectName(QStringLiteral("ValuesFooter"));
    ValuesFooter->setFrameShape(QFrame::StyledPanel);
    ValuesFooter->setGeometry(8, 360, 524, 22);

    btnDelete = MakeButton(this, QStringLiteral("btnDelete"), QStringLiteral("Delete Selected"), QString(),
                           QRect(8, 400, 120, 27));
    btnShowDuplicates = MakeButton(this, QStringLiteral("btnShowDuplicates"),
                                   QStringLiteral("Show Duplicates"), QString(), QRect(136, 400, 130, 27));
    AddCloseButton(QRect(442, 400, 90, 27));

    connect(btnDelete, &QAbstractButton::clicked, this, &TcsToolsDuplicates::btnDeleteClick);
    connect(btnShowDuplicates, &QAbstractButton::clicked, this, &TcsToolsDuplicates::btnShowDuplicatesClick);
}

void TcsToolsDuplicates::showEvent(QShowEvent* event)
{
    ToolDialog::showEvent(event);
    // Only a show the program asks for, such as ShowModal, refills the list; a spontaneous show
    // coming from the window system keeps the current list.
    if (!event->spontaneous())
        btnShowDuplicatesClick();
}

void TcsToolsDuplicates::btnShowDuplicatesClick()
{
    ItemGrid->clear();
    QVector<ToolEntry> found;
    // A store error leaves found empty, so the footer then reads "No duplicates found".
    TellStoreError([&] { found = FindDuplicates(ReadToolEntries(m_session)); });
    for (const ToolEntry& entry : found) {
        // The name and address share one cell on two lines, and the id goes into the tag column as
        // text.
        auto* row = new QTreeWidgetItem(
            {entry.name + QStringLiteral("\r\n") + entry.website, QString::number(entry.id)});
        row->setToolTip(ValuesColumn, entry.website);
        ItemGrid->addTopLevelItem(row);
    }
    if (ItemGrid->topLevelItemCount() > 0) {
        ValuesFooter->setText(QStringLiteral("Duplicates found"));
        // The rows are sorted by the visible cell text, so by name first and address second.
        ItemGrid->sortItems(ValuesColumn, Qt::AscendingOrder);
    } else {
        ValuesFooter->setText(QStringLiteral("No duplicates found"));
    }
}

void TcsToolsDuplicates::btnDeleteClick()
{
    // The selection is taken before any row goes: the view selects the row that moves into a
    // deleted row's place, which the user never chose.
    const QList<QTreeWidgetItem*> selected = ItemGrid->selectedItems();
    // Walks the rows from the first: a deleted row's place is taken by the next one.
    for (int i = 0; i < ItemGrid->topLevelItemCount();) {
        QTreeWidgetItem* row = ItemGrid->topLevelItem(i);
        if (!selected.contains(row)) {
            ++i;
            continue;
        }
        bool deleted = false;
        TellStoreError([&] { deleted = DeleteToolEntry(m_session, row->text(TagColumn).toInt()); });
        // The walk stops at the first entry the store fails to delete, so that entry and every
        // later selected row stay listed.
        if (!deleted)
            return;
        // A row is removed only after its entry is deleted; index i then already points at the row
        // that moved up.
        delete row;
    }
}

void ShowDuplicateCheck(Session& session)
{
    TcsToolsDuplicates form(session);
    form.ShowModal();
}
