#include "toolkit/KeyRepeat.h"

#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>
#include <utility>

namespace {

// The time of each key's last release, as the application reads it, before any window sees it.
class KeyReleaseTimes : public QObject
{
public:
    using QObject::QObject;

    quint64 ReleasedAt(int key) const { return m_releasedAt.value(key, 0); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A release travels on to the parents of a control that ignores it; any delivery tells the
        // same time.
        if (event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            m_releasedAt.insert(key->key(), key->timestamp());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QHash<int, quint64> m_releasedAt;
};

KeyReleaseTimes* s_releaseTimes = nullptr;

void watchKeyReleases()
{
    s_releaseTimes = new KeyReleaseTimes(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(s_releaseTimes);
    QObject::connect(s_releaseTimes, &QObject::destroyed, [] { s_releaseTimes = nullptr; });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchKeyReleases)

bool IsKeyRepeat(const QKeyEvent* event)
{
    if (event->isAutoRepeat())
        return true;
    return event->type() == QEvent::KeyPress && s_releaseTimes != nullptr && event->timestamp() != 0 &&
           event->timestamp() == s_releaseTimes->ReleasedAt(event->key());
}

KeyStroke::Step KeyStroke::Follow(const QKeyEvent* event)
{
    if (IsKeyRepeat(event))
        return m_down ? Repeated : Foreign;
    if (event->type() == QEvent::KeyPress) {
        m_down = true;
        return Began;
    }
    return std::exchange(m_down, false) ? Ended : Foreign;
}
