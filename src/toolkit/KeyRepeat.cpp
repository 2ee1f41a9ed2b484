#include "toolkit/KeyRepeat.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <utility>

namespace {

// A key event as the application read it.
struct KeyRead
{
    QEvent::Type type = QEvent::None;
    int key = 0;
    quint64 time = 0;

    bool operator==(const KeyRead&) const = default;
};

KeyRead readOf(const QKeyEvent* event)
{
    return {event->type(), event->key(), event->timestamp()};
}

// The last two keys the window system gave the application, as the application reads them,
// before any window sees them. A key comes to its window first, which hands it to its focused
// control, whose parents see it too when the control ignores it; that may go on after a dialog the
// key opened has run its own event loop and read later keys. Only the window's reading counts.
class KeyTrail : public QObject
{
public:
    using QObject::QObject;

    // The key read before this one, whether or not this one has been read yet.
    KeyRead Before(const QKeyEvent* event) const { return readOf(event) == m_last ? m_before : m_last; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
            watched->isWindowType()) {
            m_before = m_last;
            m_last = readOf(static_cast<QKeyEvent*>(event));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    KeyRead m_last;
    KeyRead m_before;
};

KeyTrail* s_trail = nullptr;

void watchKeys()
{
    s_trail = new KeyTrail(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(s_trail);
    QObject::connect(s_trail, &QObject::destroyed, [] { s_trail = nullptr; });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchKeys)

bool IsKeyRepeat(const QKeyEvent* event)
{
    if (event->isAutoRepeat())
        return true;
    if (event->type() != QEvent::KeyPress || s_trail == nullptr || event->timestamp() == 0)
        return false;
    // The window system sends a repeat's release and press together: nothing comes between them.
    // Other keys between a release and a press of its time were typed, faster than its clock ticks.
    const KeyRead before = s_trail->Before(event);
    return before == KeyRead{QEvent::KeyRelease, event->key(), event->timestamp()};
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
