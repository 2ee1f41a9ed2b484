/*
 * Runs the dead-link check on the slots of EntryCheckRun. PrepareRun resets the dead count and
 * makes one empty check place per slot. StartItem binds an entry to a slot and requests that
 * entry's address. Answered stamps the entry, reports it when it is dead and then hands the slot
 * back through ItemDone.
 */
#include "tools/deadlinks/DeadLinkRun.h"

#include "store/Helpers.h"

#include <QUrl>

DeadLinkRun::DeadLinkRun(Session& session, std::function<QDateTime()> now, int timeLimitMs, int parallel,
                         QObject* parent)
    : EntryCheckRun(session, "dtHttp", std::move(now), parallel, parent), m_timeLimitMs(timeLimitMs)
{
}

DeadLinkRun::~DeadLinkRun() = default;

QString DeadLinkRun::RequestAddress(const QString& website)
{
    // As the browser and the editor's check take an address typed without its scheme.
    return QUrl::fromUserInput(website.trimmed()).toString();
}

void DeadLinkRun::PrepareRun()
{
    m_deadCount = 0;
    m_checks.clear();
    // Clearing before resizing destroys the checks left from a previous run, so each run creates
    // its own checks when they are first needed.
    m_checks.resize(size_t(Parallel()));
}

bool DeadLinkRun::StartItem(int slot, int index)
{
    const ToolEntry& entry = Entries().at(index);
    // An entry without a web address is skipped: the slot is not bound and no request starts.
    if (!IsURL(entry.website))
        return false;
    std::unique_ptr<HttpCheck>& check = m_checks[size_t(slot)];
    // A slot's check is created once and reused for the later entries of that slot; the lambda
    // captures the slot so that an answer finds its entry.
    if (!check) {
        check = std::make_unique<HttpCheck>();
        check->SetRedirectLimit(RedirectLimit);
        connect(check.get(), &HttpCheck::finished, this,
                [this, slot](int statusCode) { Answered(slot, statusCode); });
    }
    // The slot must name its entry before the request starts, because Answered reads the entry
    // back from the slot.
    SetSlotEntry(slot, index);
    emit Checking(entry.website);
    check->Start(RequestAddress(entry.website), m_timeLimitMs);
    return true;
}

void DeadLinkRun::Answered(int slot, int statusCode)
{
    const int index = SlotEntry(slot);
    // Every answered entry is stamped, whether it is alive or dead; an answer such as 403 or 404
    // is not 200 or 401, so it counts as dead.
    StampEntry(index);
    if (!IsAlive(statusCode)) {
        ++m_deadCount;
        emit DeadFound(Entries().at(index));
    }
    // ItemDone comes last, after the entry index has been read from the slot and used.
    ItemDone(slot);
}

void DeadLinkRun::CancelChecks()
{
    // Each request is cancelled with its check, without an answer.
    LetGo(m_checks);
}
