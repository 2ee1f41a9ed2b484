/*
 * Checks that FlushKeyMessages drops key presses already queued for a widget but keeps other
 * queued events, and that later keys arrive as usual. Also checks that ForceForegroundWindow
 * restores a minimised window and returns false for a null window.
 */
#include "platform/WindowHelpers.h"

#include "support/TestApplication.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

using testsupport::TestApplication;

TEST(WindowHelpers, FlushKeyMessagesDropsQueuedKeystrokesOnly)
{
    TestApplication();
    QLineEdit edit;
    edit.show();
    QCoreApplication::postEvent(&edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
    bool otherEventRan = false;
    // A queued call is a non-key event in the same queue; it must survive the flush.
    QMetaObject::invokeMethod(
        &edit, [&] { otherEventRan = true; }, Qt::QueuedConnection);
    FlushKeyMessages();
    // The flush runs before the queue is processed, so the posted "a" must already be gone when
    // the events are delivered.
    QCoreApplication::processEvents();
    EXPECT_EQ(edit.text(), "");
    EXPECT_TRUE(otherEventRan);

    // The flush has no lasting effect: a key posted afterwards is typed.
    QCoreApplication::postEvent(&edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b"));
    QCoreApplication::processEvents();
    EXPECT_EQ(edit.text(), "b") << "keys typed after the flush arrive as usual";
}

TEST(WindowHelpers, ForceForegroundWindowRestoresAMinimisedWindow)
{
    TestApplication();
    QWidget window;
    window.showMinimized();
    QCoreApplication::processEvents();
    ForceForegroundWindow(&window, true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(ForceForegroundWindow(nullptr, true));
}
