// The dead-link tool's run without a window: every entry whose address is a web address is
// requested, several at once, each within the time limit and following redirects; the entries
// that do not answer 200 or 401 are reported dead as their answers come. Every tested entry gets a
// new dtHttp, and all of them are saved once when the run ends or is stopped.
#pragma once

#include "platform/HttpCheck.h"
#include "tools/EntryCheckRun.h"

class DeadLinkRun : public EntryCheckRun
{
    Q_OBJECT

public:
    static constexpr int DefaultTimeLimitMs = 20000;
    static constexpr int RedirectLimit = 5;
    static constexpr int DefaultParallel = 32;

    // now empty: the clock.
    explicit DeadLinkRun(Session& session, std::function<QDateTime()> now = {},
                         int timeLimitMs = DefaultTimeLimitMs, int parallel = DefaultParallel,
                         QObject* parent = nullptr);
    ~DeadLinkRun() override;

    // The answers that count as a living link.
    static bool IsAlive(int statusCode) { return statusCode == 200 || statusCode == 401; }
    // The address requested for an entry's web address: one without a scheme is taken as http.
    static QString RequestAddress(const QString& website);

    int DeadCount() const { return m_deadCount; }

signals:
    // The request for the entry's address has started.
    void Checking(const QString& website);
    void DeadFound(const ToolEntry& entry);

protected:
    void PrepareRun() override;
    bool StartItem(int slot, int index) override;
    void CancelChecks() override;

private:
    void Answered(int slot, int statusCode);

    int m_timeLimitMs;
    std::vector<std::unique_ptr<HttpCheck>> m_checks;
    int m_deadCount = 0;
};
