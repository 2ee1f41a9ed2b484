// The "Ping" dialog: lists every entry, pings the host of each on "Ping Sites" with the rows
// filling as the answers come, stops on "Stop", and deletes the selected entry. The pinging is
// PingRun's; the dialog only shows it.
#pragma once

#include "platform/PingCheck.h"
#include "tools/ToolDialog.h"
#include "tools/ping/PingRun.h"

#include <QHash>

class QLabel;
class QProgressBar;
class QTreeWidgetItem;
class Session;
class ToolGrid;

class TcsToolsPing : public ToolDialog
{
    Q_OBJECT

public:
    // method: how the run pings (default: real echoes).
    explicit TcsToolsPing(Session& session, PingCheck::Method method = {});

    PingRun& Run() { return m_run; }

    ToolGrid* grid = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* lblDisclaimer = nullptr;
    TvaButton* btnDelete = nullptr;
    TvaButton* btnPing = nullptr;
    TvaButton* btnStop = nullptr;

public slots:
    void btnPingClick();
    void btnStopClick();
    void btnDeleteClick();

protected:
    // Closing during a run stops it first; what it found so far is saved.
    bool FormCloseQuery() override;

private:
    void FillThem();
    void SetRunning(bool running);
    void EntryStarted(int index, const QString& text);

    Session& m_session;
    PingRun m_run;
    QHash<int, QTreeWidgetItem*> m_rows;
};

// Shows the dialog modally over the session's file and frees it.
void ShowPing(Session& session);
