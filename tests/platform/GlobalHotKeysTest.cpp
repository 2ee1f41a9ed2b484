// Under an X server of the test's own (Xvfb), with real key events sent through XTest.
#include "platform/GlobalHotKeys.h"

#include "support/OwnXServer.h"
#include "support/TestApplication.h"

#include <QSignalSpy>
#include <QTest>
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <memory>

using namespace testsupport;

namespace {

// Shortcut values combine modifier flags with a key code in the low byte, as in Ctrl | 'Q'.
constexpr int Ctrl = GlobalHotKeys::ShortCutCtrl;
constexpr int Shift = GlobalHotKeys::ShortCutShift;
constexpr int Alt = GlobalHotKeys::ShortCutAlt;

class GlobalHotKeysTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApplication();
        ASSERT_FALSE(server.Display().isEmpty()) << "Xvfb did not start";
        // Given the display name of the test's own Xvfb, these hot keys listen on that server.
        keys = std::make_unique<GlobalHotKeys>(server.Display());
        ASSERT_TRUE(keys->Available()) << keys->ErrorString().toStdString();
        keyboard = std::make_unique<FakeKeyboard>(server.Display());
        ASSERT_TRUE(keyboard->Ready());
        // Made in SetUp, before any key is typed, so no activation can be missed.
        spy = std::make_unique<QSignalSpy>(keys.get(), &GlobalHotKeys::activated);
    }

    // Waits for the next activation and gives its id; 0 when none came.
    int nextActivation()
    {
        // Takes the oldest queued activation first, waiting up to 30 s only when none is queued.
        if (spy->isEmpty() && !spy->wait(30000))
            return 0;
        return spy->takeFirst().at(0).toInt();
    }

    OwnXServer server;
    std::unique_ptr<GlobalHotKeys> keys;
    std::unique_ptr<FakeKeyboard> keyboard;
    std::unique_ptr<QSignalSpy> spy;
};

} // namespace

TEST_F(GlobalHotKeysTest, TheRegisteredCombinationFiresItsIdAndNothingElseDoes)
{
    ASSERT_TRUE(keys->Register(1, Ctrl | 'Q'));
    // 0x70 is F1 in the mapping table below, so 0x78 is F9.
    ASSERT_TRUE(keys->Register(3, Ctrl | Shift | 0x78)); // F9

    // Wrong modifier, no modifier, a key nobody registered: nothing. Each is followed by a key
    // that does fire, and X delivers in order, so a stray activation would come first.
    keyboard->Type({XK_Alt_L, XK_q});
    keyboard->Type({XK_q});
    keyboard->Type({XK_Control_L, XK_w});
    // Ctrl+F9 alone must not fire id 3: the modifiers must match exactly, and extra or missing
    // ones do not count.
    keyboard->Type({XK_Control_L, XK_F9});
    keyboard->Type({XK_Control_L, XK_q});
    EXPECT_EQ(nextActivation(), 1);
    keyboard->Type({XK_Control_L, XK_Shift_L, XK_F9});
    EXPECT_EQ(nextActivation(), 3);
    // One press, one activation: a second one for it would come before the next key's.
    keyboard->Type({XK_Control_L, XK_q});
    EXPECT_EQ(nextActivation(), 1);
    // An empty spy after the last activation shows none of the earlier presses fired.
    EXPECT_TRUE(spy->isEmpty());
}

TEST_F(GlobalHotKeysTest, CapsLockAndNumLockDoNotStopTheKey)
{
    ASSERT_TRUE(keys->Register(1, Alt | 'K'));
    for (quint32 lockKey : {XK_Caps_Lock, XK_Num_Lock}) {
        // With the lock on, X reports an extra modifier bit in the key state; the hot key must
        // still fire.
        keyboard->Type({lockKey}); // on
        keyboard->Type({XK_Alt_L, XK_k});
        EXPECT_EQ(nextActivation(), 1) << "lock key " << lockKey;
        keyboard->Type({lockKey}); // off again
    }
    // After both locks are off again, the plain combination still fires.
    keyboard->Type({XK_Alt_L, XK_k});
    EXPECT_EQ(nextActivation(), 1);
}

TEST_F(GlobalHotKeysTest, UnregisterStopsTheKeyAndTheOthersGoOn)
{
    ASSERT_TRUE(keys->Register(1, Ctrl | 'Q'));
    ASSERT_TRUE(keys->Register(3, Ctrl | 0x24)); // Home
    // Id 1's combination stops firing, while id 3's keeps working.
    keys->Unregister(1);
    keyboard->Type({XK_Control_L, XK_q});
    keyboard->Type({XK_Control_L, XK_Home});
    EXPECT_EQ(nextActivation(), 3);
    EXPECT_TRUE(spy->isEmpty());

    // Registering an id again replaces its key.
    ASSERT_TRUE(keys->Register(3, Ctrl | '7'));
    // Ctrl+Home no longer fires id 3 once the id has moved to Ctrl+7.
    keyboard->Type({XK_Control_L, XK_Home});
    keyboard->Type({XK_Control_L, XK_7});
    EXPECT_EQ(nextActivation(), 3);
    EXPECT_TRUE(spy->isEmpty());

    // After UnregisterAll, an earlier combination can be registered again, and Ctrl+7 no longer
    // fires.
    keys->UnregisterAll();
    ASSERT_TRUE(keys->Register(1, Ctrl | 'Q'));
    keyboard->Type({XK_Control_L, XK_7});
    keyboard->Type({XK_Control_L, XK_q});
    EXPECT_EQ(nextActivation(), 1);
    EXPECT_TRUE(spy->isEmpty());
}

TEST_F(GlobalHotKeysTest, ACombinationHeldElsewhereIsRefused)
{
    // A second instance on the same X server stands in for another program that already holds the
    // combination.
    GlobalHotKeys otherProgram(server.Display());
    ASSERT_TRUE(otherProgram.Register(1, Ctrl | 'E'));
    EXPECT_FALSE(keys->Register(1, Ctrl | 'E'));
    EXPECT_FALSE(keys->ErrorString().isEmpty());
    // The refusal leaves nothing half-grabbed: the combination stays the other program's.
    QSignalSpy other(&otherProgram, &GlobalHotKeys::activated);
    keyboard->Type({XK_Control_L, XK_e});
    ASSERT_TRUE(other.wait(30000));
    EXPECT_TRUE(spy->isEmpty());
}

TEST(GlobalHotKeys, ValuesWithoutAKeyAreRefused)
{
    TestApplication();
    OwnXServer server;
    ASSERT_FALSE(server.Display().isEmpty());
    GlobalHotKeys keys(server.Display());
    ASSERT_TRUE(keys.Available());
    EXPECT_FALSE(keys.Register(1, 0));
    EXPECT_FALSE(keys.Register(1, Ctrl));
    // 0xFF maps to no key sym, so Register refuses it even with a modifier.
    EXPECT_FALSE(keys.Register(1, Ctrl | 0xFF));
    ASSERT_TRUE(keys.Register(1, Ctrl | 'Q'));
    // The same combination cannot be registered under a second id.
    EXPECT_FALSE(keys.Register(2, Ctrl | 'Q')) << "one combination, one id";
}

TEST(GlobalHotKeys, ShortCutValuesBecomeKeySymsAndModifiers)
{
    const struct
    {
        int shortCut;
        quint32 keySym;
        quint16 modifiers;
    } cases[] = {
        {'A', XK_a, 0},
        {Shift | 'Z', XK_z, XCB_MOD_MASK_SHIFT},
        {Ctrl | Alt | '5', XK_5, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1},
        {0x70, XK_F1, 0},
        {Ctrl | 0x87, XK_F24, XCB_MOD_MASK_CONTROL},
        {0x20, XK_space, 0},
        {0x23, XK_End, 0},
        {0x24, XK_Home, 0},
        {0x25, XK_Left, 0},
        {0x28, XK_Down, 0},
        {0x2D, XK_Insert, 0},
        {0x2E, XK_Delete, 0},
        {0x60, XK_KP_0, 0},
        {0xBC, XK_comma, 0},
        {0x00, 0, 0},
        {0x88, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GlobalHotKeys::KeySymOf(c.shortCut), c.keySym) << std::hex << c.shortCut;
        EXPECT_EQ(GlobalHotKeys::ModifiersOf(c.shortCut), c.modifiers) << std::hex << c.shortCut;
    }
}

TEST(GlobalHotKeys, WithoutADisplayThereAreNoKeysAndTheReasonIsGiven)
{
    TestApplication();
    // Without a display name, this instance follows the application's own platform, which is
    // offscreen here, so no X11 connection is made.
    GlobalHotKeys offscreen; // the tests' windows are offscreen, not on X11
    EXPECT_FALSE(offscreen.Available());
    EXPECT_TRUE(offscreen.ErrorString().contains("X11")) << offscreen.ErrorString().toStdString();
    EXPECT_FALSE(offscreen.Register(1, Ctrl | 'Q'));
    offscreen.Unregister(1);
    offscreen.UnregisterAll();

    // The error for an unreachable display names that display.
    GlobalHotKeys nowhere(QStringLiteral(":4093"));
    EXPECT_FALSE(nowhere.Available());
    EXPECT_TRUE(nowhere.ErrorString().contains(":4093")) << nowhere.ErrorString().toStdString();
    EXPECT_FALSE(nowhere.Register(1, Ctrl | 'Q'));
}
