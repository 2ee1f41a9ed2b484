// The notice of a handed-over file beside the window the user works in: where it stands, and that
// it shows only while that window shows.
#include "main/HandOverNotice.h"

#include "support/TestApplication.h"

#include <QDialog>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Registering the environment at namespace scope has gtest set up the application before any test
// here builds a widget.
const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

const QString kText = QStringLiteral("The file /home/ann/b.qvkx will open once the open dialog is closed.");

TEST(HandOverNoticeTest, StandsBelowTheWindowOrAboveItOrOverItsLowerEdgeWhereTheScreenEnds)
{
    // A throwaway dialog tells which screen a window opens on; its available geometry, the screen
    // less its panels, is the room the notice must stay within.
    QDialog probe;
    const QRect room = probe.screen()->availableGeometry();
    const struct
    {
        const char* name;
        QRect anchor;
        // The notice's top edge for the anchor (its frame, its inside) and the notice's height.
        std::function<int(const QRect& frame, const QRect& inside, int height)> top;
    } cases[] = {
        {"room below", QRect(room.left() + 40, room.top() + 40, 400, 200),
         [](const QRect& frame, const QRect&, int) { return frame.bottom() + 1; }},
        {"at the screen's foot", QRect(room.left() + 40, room.bottom() - 220, 400, 200),
         [](const QRect& frame, const QRect&, int height) { return frame.top() - height; }},
        {"as tall as the screen", QRect(room.left(), room.top(), room.width(), room.height()),
         [room](const QRect&, const QRect& inside, int height) {
             // Neither below nor above fits, so the notice overlaps the window's lower edge and
             // ends where the window's inside or the screen ends, whichever is higher; with both
             // bottoms at 1039 and a height of 60, the top is 1039 + 1 - 60 = 980.
             return std::min(inside.bottom(), room.bottom()) + 1 - height;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDialog anchor;
        anchor.setGeometry(c.anchor);
        anchor.show();
        // Waiting for the exposure lets the window manager add its frame, so frameGeometry is the
        // frame the notice places itself by.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&anchor));
        auto* notice = new HandOverNotice(&anchor);
        notice->SetText(kText);
        ASSERT_TRUE(notice->isVisible());
        const QRect frame = anchor.frameGeometry();
        const QRect placed = notice->geometry();
        EXPECT_EQ(notice->Text(), kText);
        EXPECT_EQ(placed.top(), c.top(frame, anchor.geometry(), placed.height()));
        EXPECT_TRUE(room.contains(placed)) << "off the screen";
        // The wanted width is capped at the screen's room, since a full-screen window's frame can
        // be wider than the room.
        EXPECT_GE(placed.width(), std::min(frame.width(), room.width()));
        // heightForWidth gives the height the wrapped text needs at that width; anything less cuts
        // lines off.
        EXPECT_GE(placed.height(), notice->heightForWidth(placed.width())) << "the text is cut";
    }
}

TEST(HandOverNoticeTest, ShowsOnlyWhileItsWindowShowsAndMovesWithIt)
{
    QDialog anchor;
    anchor.setGeometry(100, 100, 400, 200);
    anchor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&anchor));
    auto* notice = new HandOverNotice(&anchor);
    notice->SetText(kText);
    ASSERT_TRUE(notice->isVisible());
    // The gap is measured rather than taken from the placement rule, so this test checks only that
    // a move keeps it.
    const int below = notice->geometry().top() - anchor.frameGeometry().bottom();

    anchor.move(160, 140);
    // A move goes through the window system, so the notice follows later; its left edge meeting
    // the frame's left marks that it has followed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice->geometry().left() == anchor.frameGeometry().left(); }));
    EXPECT_EQ(notice->geometry().top() - anchor.frameGeometry().bottom(), below);

    anchor.hide();
    // Hiding and showing take effect at once, while minimising and restoring go through the window
    // system and need the waits below.
    EXPECT_FALSE(notice->isVisible());
    anchor.show();
    EXPECT_TRUE(notice->isVisible());
    anchor.showMinimized();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !notice->isVisible(); }));
    anchor.showNormal();
    EXPECT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }));

    // A notice for another file says so.
    notice->SetText("The file /home/ann/c.qvkx will open once the open dialog is closed.");
    // Setting the text again replaces the earlier one rather than adding to it.
    EXPECT_EQ(notice->Text(), "The file /home/ann/c.qvkx will open once the open dialog is closed.");
}

} // namespace
