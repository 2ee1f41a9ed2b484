// The "Dead Link Check" dialog: "Show Deadlinks" requests every entry's web address and lists the
// entries that did not answer as their answers come; "Stop" ends the run at once; the selected
// entry can be deleted. The checking is DeadLinkRun's; the dialog only shows it.
#pragma once

#include "tools/ToolDialog.h"
#include "tools/deadlinks/DeadLinkRun.h"

class QLabel;
class QProgressBar;
class Session;
class ToolGrid;

class TcsToolsDead : public ToolDialog
{
    Q_OBJECT

public:
    // timeLimitMs: how long one address may take to answer.
    explicit TcsToolsDead(Session& session, int timeLimitMs = DeadLinkRun::DefaultTimeLimitMs);

    DeadLinkRun& Run() { return m_run; }

    ToolGrid* grItem = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* lblDisclaimer = nullptr;
    QLabel* lblInfo = nullptr;
    TvaButton* btnDelete = nullptr;
    TvaButton* btnShowDead = nullptr;
    TvaButton* btnStop = nullptr;

public slots:
    void btnShowDeadClick();
    void btnStopClick();
    void btnDeleteClick();

protected:
    // Closing during a run stops it first; what it found so far is saved.
    bool FormCloseQuery() override;
    void showEvent(QShowEvent* event) override;

private:
    void SetRunning(bool running);
    void DeadFound(const ToolEntry& entry);
    void RunFinished();

    Session& m_session;
    DeadLinkRun m_run;
};

// Shows the dialog modally over the session's file and frees it.
void ShowDeadLinkCheck(Session& session);
