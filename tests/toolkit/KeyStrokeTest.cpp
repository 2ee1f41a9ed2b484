// The strokes of one key as a control sees them, key by key, with the times and marks the window
// system and a busy program give the repeats of a held key.
#include "support/TestApplication.h"
#include "toolkit/KeyRepeat.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWindow>
#include <gtest/gtest.h>
#include <vector>

using testsupport::TestApplication;

namespace {

// A window that follows the strokes of Enter on the keys the window system gives it, after the
// application has seen them, as every control does; it takes the other keys as they come.
class StrokeFollower : public QWindow
{
public:
    std::vector<KeyStroke::Step> steps;
    KeyStroke stroke;

protected:
    bool event(QEvent* event) override
    {
        const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
        if (key && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return)
            steps.push_back(stroke.Follow(static_cast<QKeyEvent*>(event)));
        return QWindow::event(event);
    }
};

struct Key
{
    QEvent::Type type;
    quint64 time;
    bool marked;
    Qt::Key key = Qt::Key_Return;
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
        // A program that types (a password manager, XTest) types faster than the clock of the
        // window system ticks: the keys after a release may all carry its time.
        {"a stroke typed after other keys in the millisecond of the last release",
         {{Press, 1000, false},
          {Release, 1800, false},
          {Press, 1800, false, Qt::Key_B},
          {Release, 1800, false, Qt::Key_B},
          {Press, 1800, false},
          {Release, 1800, false}},
         {S::Began, S::Ended, S::Began, S::Ended}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StrokeFollower control;
        for (const Key& key : c.keys) {
            QKeyEvent event(key.type, key.key, Qt::NoModifier, QKeySequence(key.key).toString(), key.marked);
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
