/*
 * Tests the minimize notice TtcsMinimize and the program's colours from TcsMainStyle. The notice's
 * "do not show again" tick, cbDNSA, is stored in a UserRegistry only when the notice is left
 * through OK or one of its keys; after that, MinimizeNoticeWanted reports false. runNotice sets
 * the tick, shows the notice modally, and lets act close it.
 */
#include "main/TtcsMinimize.h"

#include "main/TcsMainStyle.h"
#include "platform/UserRegistry.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "toolkit/TvaButton.h"

#include <QCheckBox>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The timer is queued before exec, so act runs once the modal loop has started. Result() tells
// whether the notice was left by going on rather than by the close box.
bool runNotice(UserRegistry& registry, bool tick, const std::function<void(TtcsMinimize&)>& act)
{
    TtcsMinimize notice(registry);
    notice.InitNotice();
    notice.cbDNSA->setChecked(tick);
    QTimer::singleShot(0, &notice, [&] { act(notice); });
    notice.exec();
    return notice.Result();
}

} // namespace

TEST(TtcsMinimize, OkAndItsKeysGoOnAndRememberTheTick)
{
    TestApplication();
    TempHome home;
    UserRegistry registry(home.file("registry.ini"));
    EXPECT_TRUE(MinimizeNoticeWanted(registry));

    EXPECT_TRUE(runNotice(registry, false, [](TtcsMinimize& n) { n.btnOK->Click(); }));
    EXPECT_TRUE(MinimizeNoticeWanted(registry)) << "unticked: nothing is stored";

    // Escape, F11 and Ctrl+W each leave the notice as OK does. With the tick cleared, none of them
    // stores anything.
    for (const auto& key : {std::pair{Qt::Key_Escape, Qt::NoModifier}, std::pair{Qt::Key_F11, Qt::NoModifier},
                            std::pair{Qt::Key_W, Qt::ControlModifier}}) {
        EXPECT_TRUE(runNotice(registry, false, [&](TtcsMinimize& n) {
            QTest::keyClick(n.focusWidget() ? n.focusWidget() : &n, key.first, key.second);
        }));
    }

    // Ticked and confirmed: the notice is no longer wanted, and "Hide" holds "False" under the
    // notice's registry key.
    EXPECT_TRUE(runNotice(registry, true, [](TtcsMinimize& n) { n.btnOK->Click(); }));
    EXPECT_FALSE(MinimizeNoticeWanted(registry));
    EXPECT_EQ(registry.ReadString(TtcsMinimize::RegistryKey(), "Hide", ""), "False");
}

// The close box gives false and stores nothing, even when ticked.
TEST(TtcsMinimize, CloseBoxDropsTheRequestAndStoresNothing)
{
    TestApplication();
    TempHome home;
    UserRegistry registry(home.file("registry.ini"));
    EXPECT_FALSE(runNotice(registry, true, [](TtcsMinimize& n) { n.close(); }));
    EXPECT_TRUE(MinimizeNoticeWanted(registry));
}

// Instance() returns the style object while that object exists.
TEST(TcsMainStyle, HandsOutTheProgramsColours)
{
    EXPECT_EQ(GetFormColor(), QColor(83, 83, 83));
    TcsMainStyle style;
    EXPECT_EQ(TcsMainStyle::Instance(), &style);
    EXPECT_EQ(style.GetTextColor(), QColor(255, 255, 255));
    EXPECT_EQ(style.GetToolBarStyler().tabBackground.from, QColor(83, 83, 83));
    EXPECT_EQ(style.GetToolBarStyler().tabBackground.to, QColor(58, 58, 58));
    EXPECT_EQ(style.GetStatusBarStyler().darkPanel.to, QColor(94, 95, 99));
}
