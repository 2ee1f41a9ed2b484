/*
 * Builds the dead-link dialog around one DeadLinkRun member. The buttons start and stop the run,
 * and the run's signals fill the grid, the info label and the progress bar. Finished frees the
 * buttons again. Each dead entry is listed by name, with its id kept in IdColumn. Deleting an
 * entry goes through DeleteToolEntry, and its row is removed only when the store reports success.
 */
#include "tools/deadlinks/TcsToolsDead.h"

#include "app/Session.h"
#include "toolkit/DialogService.h"
#include "toolkit/TvaButton.h"
#include "tools/ToolControls.h"
#include "tools/ToolGrid.h"

#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>

namespace {

constexpr int NameColumn = 0;
constexpr int IdColumn = 1;

} // namespace

TcsToolsDead::TcsToolsDead(Session& session, int timeLimitMs)
    : ToolDialog(QStringLiteral("csToolsDead"), QStringLiteral("Dead Link Check"), 540, 480,
                 QStringLiteral("admin-tab")),
      m_session(session), m_run(session, {}, timeLimitMs)
{
    // The name column is stretched to fill the width, and ToolGrid keeps each entry's id in
    // IdColumn.
    grItem =
        new ToolGrid(this, QStringLiteral("grItem"), {QStringLiteral("Dead Links"), QString()}, IdColumn);
    grItem->setGeometry(8, 8, 524, 300);
    grItem->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);

    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("progress"));
    // With range 0 to 1 at value 0, the bar shows empty until the first Progressed gives the real
    // count.
    progress->setRange(0, 1);
    progress->setValue(0);
    progress->setTextVisible(false);
    progress->setGeometry(8, 316, 524, 20);

    lblDisclaimer = new QLabel(QStringLiteral("Please press 'Show Deadlinks' button for checking\n"
                                              "Disclaimer: Some websites cannot be pinged due to security "
                                              "settings. Test them using the tray icon popup menu."),
                               this);
    lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    lblDisclaimer->setWordWrap(true);
    lblDisclaimer->setGeometry(8, 342, 524, 48);

    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setGeometry(8, 396, 524, 20);

    btnDelete = MakeButton(this, QStringLiteral("btnDelete"), QStringLiteral("Delete Selected"), QString(),
                           QRect(8, 440, 120, 27));
    btnShowDead = MakeButton(this, QStringLiteral("btnShowDead"), QStringLiteral("Show Deadlinks"), QString(),
                             QRect(136, 440, 120, 27));
    btnStop = MakeButton(this, QStringLiteral("btnStop"), QStringLiteral("Stop"),
                         QStringLiteral("Stop Deadlink Check"), QRect(264, 440, 90, 27));
    btnStop->setEnabled(false);
    AddCloseButton(QRect(442, 440, 90, 27));

    connect(btnDelete, &QAbstractButton::clicked, this, &TcsToolsDead::btnDeleteClick);
    connect(btnShowDead, &QAbstractButton::clicked, this, &TcsToolsDead::btnShowDeadClick);
    connect(btnStop, &QAbstractButton::clicked, this, &TcsToolsDead::btnStopClick);
    connect(&m_run, &DeadLinkRun::Checking, this, [this](const QString& website) {
        lblInfo->setText(QStringLiteral("Please wait... Check ") + website);
    });
    connect(&m_run, &DeadLinkRun::DeadFound, this, &TcsToolsDead::DeadFound);
    // Each Progressed sets both the range and the value; for example, 3 of 12 done fills a quarter
    // of the bar.
    connect(&m_run, &DeadLinkRun::Progressed, this, [this](int done, int count) {
        progress->setRange(0, count);
        progress->setValue(done);
    });
    connect(&m_run, &DeadLinkRun::SaveFailed, this,
            [](const QString& message) { ShowInfo(QString(), message, QString()); });
    connect(&m_run, &DeadLinkRun::Finished, this, &TcsToolsDead::RunFinished);
}

void TcsToolsDead::showEvent(QShowEvent* event)
{
    ToolDialog::showEvent(event);
    // A reopened dialog starts empty unless a run is still going, since that run's finds would
    // otherwise be lost from view.
    if (!m_run.Running())
        grItem->clear();
}

void TcsToolsDead::SetRunning(bool running)
{
    // While a run stamps entries, none may be deleted and no second run may start.
    btnShowDead->setEnabled(!running);
    btnDelete->setEnabled(!running);
    btnStop->setEnabled(running);
    // Close is locked as well during a run; FormCloseQuery still stops the run when the window is
    // closed another way.
    btnClose->setEnabled(!running);
}

void TcsToolsDead::btnShowDeadClick()
{
    // Refuses a second start while a run is going, even when the slot is called directly.
    if (m_run.Running())
        return;
    grItem->clear();
    progress->setValue(0);
    // The buttons are locked before Start, so any signal sent during Start finds them set; if
    // TellStoreError reports a store error, they are freed again.
    SetRunning(true);
    if (!TellStoreError([this] { m_run.Start(); }))
        SetRunning(false);
}

void TcsToolsDead::DeadFound(const ToolEntry& entry)
{
    // The row shows only the name, so the tooltip carries the address that failed.
    QTreeWidgetItem* row = grItem->AddRow({entry.name}, entry.id);
    row->setToolTip(NameColumn, entry.website);
}

void TcsToolsDead::RunFinished()
{
    SetRunning(false);
    // The bar is filled whether or not every entry was answered.
    progress->setValue(progress->maximum());
    if (grItem->topLevelItemCount() > 0) {
        lblInfo->setText(QStringLiteral("Deadlinks found"));
        // Rows arrive in answer order; one sort at the end puts them in the grid's order.
        grItem->SortAgain();
    } else {
        lblInfo->setText(QStringLiteral("No deadlinks found"));
    }
}

void TcsToolsDead::btnStopClick()
{
    m_run.Stop();
}

void TcsToolsDead::btnDeleteClick()
{
    QTreeWidgetItem* row = grItem->currentItem();
    // Nothing happens during a run, when there is no current row, or when the current row is not
    // selected, since a row can be current without being selected.
    if (m_run.Running() || !row || !row->isSelected())
        return;
    // Only the answer 1 from AskYesNo counts as yes.
    if (AskYesNo(QString(), QStringLiteral("Do you want to remove this entry?"), QStringLiteral("Remove")) !=
        1)
        return;
    const std::optional<int> id = grItem->IdOf(row);
    if (!id)
        return;
    bool deleted = false;
    // A store error leaves deleted false, so the row stays listed.
    TellStoreError([&] { deleted = DeleteToolEntry(m_session, *id); });
    if (!deleted)
        return;
    delete row;
}

bool TcsToolsDead::FormCloseQuery()
{
    // A running check is stopped, and the window is always allowed to close.
    m_run.Stop();
    return true;
}

void ShowDeadLinkCheck(Session& session)
{
    TcsToolsDead form(session);
    form.ShowModal();
}
