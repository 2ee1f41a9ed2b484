/*
 * Carries out the ping tool's steps of an EntryCheckRun. PrepareRun gives each parallel slot an
 * empty PingCheck place. StartItem turns an entry's web address into a host and starts that slot's
 * check. Answered runs from the check's finished signal: it reports the row's text, stamps an
 * entry whose host answered, and then calls ItemDone for the slot.
 */
#include "tools/ping/PingRun.h"

#include "store/Helpers.h"
#include "store/UrlSplit.h"

#include <cmath>

PingRun::PingRun(Session& session, PingCheck::Method method, std::function<QDateTime()> now, int parallel,
                 QObject* parent)
    : EntryCheckRun(session, "dtPing", std::move(now), parallel, parent), m_method(std::move(method))
{
}

PingRun::~PingRun() = default;

QString PingRun::HostToPing(const QString& website)
{
    QString proto, user, pass, host, port, path;
    SplitURL(website, proto, user, pass, host, port, path);
    // A host that IsURL rejects gives an empty string, which StartItem shows as NotUrlText with no
    // ping started.
    if (!IsURL(host))
        return QString();
    // Whatever the split left of a scheme or a path is no part of a host name.
    for (const QString& piece :
         {QStringLiteral("http://"), QStringLiteral("https://"), QStringLiteral("/"), QStringLiteral("\\")})
        host.remove(piece, Qt::CaseSensitive);
    return host;
}

QString PingRun::ResultText(const PingOutcome& outcome)
{
    return outcome.answered ? QString::number(outcome.roundTripMs) : NoAnswerText;
}

int PingRun::Percent(int done, int count)
{
    // Example: 3 of 8 done gives lround(37.5) = 38. A count of zero or less gives 100 instead of
    // dividing by zero.
    return count <= 0 ? 100 : int(std::lround(100.0 * done / count));
}

void PingRun::PrepareRun()
{
    m_setupFailureTold = false;
    m_checks.clear();
    // Slots start empty. StartItem creates a slot's check on first use and keeps it for that
    // slot's later entries.
    m_checks.resize(size_t(Parallel()));
}

bool PingRun::StartItem(int slot, int index)
{
    const QString host = HostToPing(Entries().at(index).website);
    if (host.isEmpty()) {
        emit EntryStarted(index, NotUrlText);
        return false;
    }
    std::unique_ptr<PingCheck>& check = m_checks[size_t(slot)];
    // The signal is connected only when the check is created, so a reused check never reports its
    // outcome twice.
    if (!check) {
        check = std::make_unique<PingCheck>(nullptr, m_method);
        connect(check.get(), &PingCheck::finished, this,
                [this, slot](const PingOutcome& outcome) { Answered(slot, outcome); });
    }
    // Recorded before Start so that Answered can map the slot back to its entry index.
    SetSlotEntry(slot, index);
    emit EntryStarted(index, WaitText);
    check->Start(host, TimeOutMs);
    return true;
}

void PingRun::Answered(int slot, const PingOutcome& outcome)
{
    const int index = SlotEntry(slot);
    if (!outcome.setupError.isEmpty() && !m_setupFailureTold) {
        m_setupFailureTold = true;
        emit SetupFailed(outcome.setupError);
    }
    if (outcome.answered)
        StampEntry(index);
    emit EntryPinged(index, ResultText(outcome));
    ItemDone(slot);
}

void PingRun::CancelChecks()
{
    // A ping still under way is dropped with its check; its outcome goes nowhere.
    LetGo(m_checks);
}
