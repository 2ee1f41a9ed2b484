// The strokes of one key as a control sees them, key by key, with the times and marks the window
// system and a busy program give the repeats of a held key.
#include "support/TestApplication.h"
#include "toolkit/KeyRepeat.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>
#include <vector>

using testsupport::TestApplication;

namespace {

// A control that follows the strokes of Enter on the keys delivered to it, after the application
// has seen them, as every control does.
class StrokeFollower : public QObject
{
public:
    std::vector<KeyStroke::Step> steps;
    KeyStroke stroke;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            steps.push_back(stroke.Follow(static_cast<QKeyEvent*>(event)));
        return QObject::event(event);
    }
};

struct Key
{
    QEvent::Type type;
    quint64 time;
    bool marked;
};

constexpr auto Press = QEvent::KeyPress;
constexpr auto Release = QEvent::KeyRelease;

struct Case
{
    const char* what;
    std::vector<Key> keys;
    std::vector<KeyStroke::Step> steps;
};

} // namespace

TEST(KeyStroke, RepeatsAndKeysPressedElsewhereAreNoStrokeOfTheControl)
{
    TestApplication();
    using S = KeyStroke;
    const Case cases[] = {
        {"a key tapped", {{Press, 1000, false}, {Release, 1090, false}}, {S::Began, S::Ended}},
        {"a key held, its repeats marked",
         {{Press, 1000, false},
          {Press, 1660, true},
          {Release, 1700, true},
          {Press, 1700, true},
          {Release, 1800, false}},
         {S::Began, S::Repeated, S::Repeated, S::Repeated, S::Ended}},
        {"a key held, a repeat read unmarked: its release ends the stroke, its press is none",
         {{Press, 1000, false},
          {Release, 1700, false},
          {Press, 1700, false},
          {Release, 1740, true},
          {Press, 1740, true},
          {Release, 1800, false}},
         {S::Began, S::Ended, S::Foreign, S::Foreign, S::Foreign, S::Foreign}},
        {"a key pressed elsewhere and held into the control",
         {{Press, 1660, true}, {Release, 1700, false}, {Press, 1700, false}, {Release, 1800, false}},
         {S::Foreign, S::Foreign, S::Foreign, S::Foreign}},
        {"the next stroke after one pressed elsewhere",
         {{Release, 1800, false}, {Press, 3000, false}, {Release, 3090, false}},
         {S::Foreign, S::Began, S::Ended}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StrokeFollower control;
        for (const Key& key : c.keys) {
            QKeyEvent event(key.type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), key.marked);
            event.setTimestamp(key.time);
            QApplication::sendEvent(&control, &event);
        }
        EXPECT_EQ(control.steps, c.steps);
    }
}

TEST(KeyStroke, AControlThatLostTheKeyboardTakesNoReleaseForItsStroke)
{
    TestApplication();
    StrokeFollower control;
    const auto deliver = [&](QEvent::Type type, quint64 time) {
        QKeyEvent event(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        event.setTimestamp(time);
        QApplication::sendEvent(&control, &event);
    };
    deliver(Press, 1000);
    control.stroke.Forget();
    deliver(Release, 1090);
    EXPECT_EQ(control.steps, (std::vector<KeyStroke::Step>{KeyStroke::Began, KeyStroke::Foreign}));
}
