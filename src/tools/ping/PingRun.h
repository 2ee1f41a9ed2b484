// The ping tool's run without a window: the host of every entry's web address is pinged, several
// at once; each row's text comes as its answer does; an entry whose host answered gets a new
// dtPing, and all of them are saved once when the run ends or is stopped.
#pragma once

#include "platform/PingCheck.h"
#include "tools/EntryCheckRun.h"

class PingRun : public EntryCheckRun
{
    Q_OBJECT

public:
    // Milliseconds one echo waits for its reply.
    static constexpr int TimeOutMs = 7000;
    static constexpr int DefaultParallel = 16;

    // The texts of the ping-result cells.
    static inline const QString WaitText = QStringLiteral("wait...");
    static inline const QString NoAnswerText = QStringLiteral("No answer!");
    static inline const QString NotUrlText = QStringLiteral("Not URL");

    // method: how the checks ping (default: the ICMP echo); now empty: the clock.
    explicit PingRun(Session& session, PingCheck::Method method = {}, std::function<QDateTime()> now = {},
                     int parallel = DefaultParallel, QObject* parent = nullptr);
    ~PingRun() override;

    // How the next run pings; a dialog's own run can so be given an echo that a test controls.
    void SetMethod(PingCheck::Method method) { m_method = std::move(method); }

    // The host the tool pings for an entry's web address, empty when it does not count as a web
    // address (the row then reads "Not URL").
    static QString HostToPing(const QString& website);
    // The cell text for an outcome.
    static QString ResultText(const PingOutcome& outcome);
    // Rounded percentage of done in count; 100 for an empty run.
    static int Percent(int done, int count);

signals:
    // The entry's row is to show; text is WaitText while its ping runs, NotUrlText otherwise.
    void EntryStarted(int index, const QString& text);
    void EntryPinged(int index, const QString& text);
    // No ICMP socket could be had (told once per run); every ping of the run goes unanswered.
    void SetupFailed(const QString& error);

protected:
    void PrepareRun() override;
    bool StartItem(int slot, int index) override;
    void CancelChecks() override;

private:
    void Answered(int slot, const PingOutcome& outcome);

    PingCheck::Method m_method;
    std::vector<std::unique_ptr<PingCheck>> m_checks;
    bool m_setupFailureTold = false;
};
