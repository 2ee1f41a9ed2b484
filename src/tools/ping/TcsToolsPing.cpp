/*
 * Builds the ping dialog's grid, progress bar and buttons and ties them to its PingRun. Before a
 * run, the grid lists every stored entry with an empty ping cell. A run clears the grid, and each
 * EntryStarted signal adds that entry's row, kept in m_rows by entry index so that EntryPinged can
 * set its ping text later. Progress, setup failures, save failures and the end of the run arrive
 * as further signals from the run.
 */
#include "tools/ping/TcsToolsPing.h"

#include "app/Session.h"
#include "platform/Ticmp.h"
#include "toolkit/DialogService.h"
#include "toolkit/TvaButton.h"
#include "tools/ToolControls.h"
#include "tools/ToolGrid.h"

#include <QLabel>
#include <QProgressBar>

namespace {

constexpr int NameColumn = 0;
constexpr int PingColumn = 1;
constexpr int IdColumn = 2;

} // namespace

TcsToolsPing::TcsToolsPing(Session& session, PingCheck::Method method)
    : ToolDialog(QStringLiteral("csToolsPing"), QStringLiteral("Ping"), 540, 460,
                 QStringLiteral("admin-tab")),
      m_session(session), m_run(session, std::move(method))
{
    grid = new ToolGrid(this, QStringLiteral("grid"),
                        {QStringLiteral("Site Name"), QStringLiteral("Ping Times"), QString()}, IdColumn);
    grid->setGeometry(8, 8, 524, 320);
    grid->setColumnWidth(NameColumn, 348);
    grid->setColumnWidth(PingColumn, 116);
    grid->setColumnWidth(IdColumn, 51);

    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->setFormat(QStringLiteral("%p%"));
    progress->setGeometry(8, 336, 524, 20);

    lblDisclaimer = new QLabel(QStringLiteral("Disclaimer: Some websites cannot be pinged due to security "
                                              "settings. Test them using the tray icon popup menu."),
                               this);
    lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    lblDisclaimer->setWordWrap(true);
    lblDisclaimer->setGeometry(8, 362, 524, 40);

    btnDelete = MakeButton(this, QStringLiteral("btnDelete"), QStringLiteral("Delete Selected"), QString(),
                           QRect(8, 420, 120, 27));
    btnPing = MakeButton(this, QStringLiteral("btnPing"), QStringLiteral("Ping Sites"), QString(),
                         QRect(136, 420, 110, 27));
    btnStop = MakeButton(this, QStringLiteral("btnStop"), QStringLiteral("Stop"), QStringLiteral("Stop Ping"),
                         QRect(254, 420, 90, 27));
    btnStop->setEnabled(false);
    AddCloseButton(QRect(442, 420, 90, 27));
    setTabOrder(btnDelete, btnPing);
    setTabOrder(btnPing, btnStop);
    setTabOrder(btnStop, btnClose);

    connect(btnDelete, &QAbstractButton::clicked, this, &TcsToolsPing::btnDeleteClick);
    connect(btnPing, &QAbstractButton::clicked, this, &TcsToolsPing::btnPingClick);
    connect(btnStop, &QAbstractButton::clicked, this, &TcsToolsPing::btnStopClick);
    connect(&m_run, &PingRun::EntryStarted, this, &TcsToolsPing::EntryStarted);
    // A result for an index that has no row yet is dropped.
    connect(&m_run, &PingRun::EntryPinged, this, [this](int index, const QString& text) {
        if (QTreeWidgetItem* row = m_rows.value(index))
            row->setText(PingColumn, text);
    });
    connect(&m_run, &PingRun::Progressed, this,
            [this](int done, int count) { progress->setValue(PingRun::Percent(done, count)); });
    connect(&m_run, &PingRun::SetupFailed, this,
            [](const QString& error) { ShowInfo(Ticmp::ErrorCaption, error, QString()); });
    connect(&m_run, &PingRun::SaveFailed, this,
            [](const QString& message) { ShowInfo(QString(), message, QString()); });
    // The bar is set to full at the end even when the run was stopped early.
    connect(&m_run, &PingRun::Finished, this, [this] {
        progress->setValue(100);
        SetRunning(false);
    });

    FillThem();
}

void TcsToolsPing::FillThem()
{
    // Replaces the headers given at construction; each row carries the name and the entry's id,
    // with the ping cell empty.
    grid->setHeaderLabels({QStringLiteral("Link Name"), QStringLiteral("Ping Time"), QString()});
    TellStoreError([this] {
        for (const ToolEntry& entry : ReadToolEntries(m_session))
            grid->AddRow({entry.name, QString()}, entry.id);
    });
}

void TcsToolsPing::SetRunning(bool running)
{
    // While a run stamps entries, none may be deleted and no second run may start.
    btnPing->setEnabled(!running);
    btnDelete->setEnabled(!running);
    btnStop->setEnabled(running);
}

void TcsToolsPing::btnPingClick()
{
    if (m_run.Running())
        return;
    // The old rows go; the run adds one row per entry as it starts that entry.
    grid->clear();
    m_rows.clear();
    progress->setValue(0);
    SetRunning(true);
    // When TellStoreError reports that Start failed, the buttons return to their idle state.
    if (!TellStoreError([this] { m_run.Start(); }))
        SetRunning(false);
}

void TcsToolsPing::EntryStarted(int index, const QString& text)
{
    const ToolEntry& entry = m_run.Entries().at(index);
    m_rows.insert(index, grid->AddRow({entry.name, text}, entry.id));
}

void TcsToolsPing::btnStopClick()
{
    m_run.Stop();
}

void TcsToolsPing::btnDeleteClick()
{
    QTreeWidgetItem* row = grid->currentItem();
    // Nothing is deleted during a run, or when there is no selected current row.
    if (m_run.Running() || !row || !row->isSelected())
        return;
    const std::optional<int> id = grid->IdOf(row);
    if (!id)
        return;
    // Any answer other than 1 leaves the entry in place.
    if (AskYesNo(QStringLiteral("Remove"), QStringLiteral("Do you want to remove this entry?"), QString()) !=
        1)
        return;
    bool deleted = false;
    TellStoreError([&] { deleted = DeleteToolEntry(m_session, *id); });
    // A failed or refused deletion keeps the row.
    if (!deleted)
        return;
    // A row added by FillThem is in no map entry, so key gives -1 and nothing is removed. Deleting
    // the item takes it off the grid.
    m_rows.remove(m_rows.key(row, -1));
    delete row;
}

bool TcsToolsPing::FormCloseQuery()
{
    // Stop is called even when no run is under way; closing is never refused.
    m_run.Stop();
    return true;
}

void ShowPing(Session& session)
{
    // The dialog lives on the stack, so it is freed when ShowModal returns.
    TcsToolsPing form(session);
    form.ShowModal();
}
