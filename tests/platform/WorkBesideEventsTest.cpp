#include "platform/WorkBesideEvents.h"

#include "support/TestApplication.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

using testsupport::TestApplication;

// The work waits for an event of the calling thread: had the work run there, or the events not
// been delivered while it ran, the call would never have come back with the event's word.
TEST(WorkBesideEventsTest, TheCallersEventsAreDeliveredWhileTheWorkRunsOnAThreadOfItsOwn)
{
    TestApplication();
    QSemaphore eventDelivered;
    QString said;
    QThread* workThread = nullptr;
    QTimer::singleShot(0, [&] {
        said = QStringLiteral("delivered while the work ran");
        eventDelivered.release();
    });
    const QString result = RunBesideEvents([&] {
        workThread = QThread::currentThread();
        if (workThread == QCoreApplication::instance()->thread())
            return QStringLiteral("ran on the caller's thread");
        eventDelivered.acquire();
        return said;
    });
    EXPECT_EQ(result.toStdString(), "delivered while the work ran");
    EXPECT_NE(workThread, QThread::currentThread());
}

TEST(WorkBesideEventsTest, WhatTheWorkThrowsIsThrownOnToTheCaller)
{
    TestApplication();
    EXPECT_THROW(RunBesideEvents([]() -> int { throw std::runtime_error("no"); }), std::runtime_error);
    // A result that can only be moved comes back whole.
    const std::unique_ptr<int> moved = RunBesideEvents([] { return std::make_unique<int>(7); });
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(*moved, 7);
}
