/*
 * Checks how FormPlacement stores a window's position, size and state in a per-user registry file,
 * under a key built from a section name and a suffix. Each test gets a fresh temporary home with
 * its own registry file, calls FormPlacement with a save-or-load flag, then reads the values back
 * through UserRegistry. The cases cover normal and maximised saves, minimised windows that write
 * nothing, coordinates kept on the screen, the renaming of a leading T, and a load call that
 * leaves the file untouched.
 */
#include "store/FormPlacement.h"

#include "platform/UserRegistry.h"
#include "support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

const QString MainKey = QStringLiteral("Software\\Plinthor8\\FormDataQVK\\QuillabyMain");

// Baseline window, 800 by 600 at (120, 80) on a 1920 by 1080 screen. It lies well inside the
// screen, so no edge rule changes it; tests copy it and alter single fields.
WindowPlacement normalWindow()
{
    WindowPlacement form;
    form.left = 120;
    form.top = 80;
    form.width = 800;
    form.height = 600;
    form.screenWidth = 1920;
    form.screenHeight = 1080;
    return form;
}

class FormPlacementTest : public testing::Test
{
protected:
    testsupport::TempHome home;
    // The registry is backed by a file inside the temporary home, so each test starts with no
    // stored keys.
    UserRegistry registry{home.file(QStringLiteral("registry.ini"))};
};

TEST_F(FormPlacementTest, SavesPositionSizeAndState)
{
    FormPlacement(true, normalWindow(), QStringLiteral("QuillabyMain"), QStringLiteral("QVK"), registry);

    EXPECT_EQ(registry.ReadInteger(MainKey, QStringLiteral("CLeft"), -1), 120);
    EXPECT_EQ(registry.ReadInteger(MainKey, QStringLiteral("CTop"), -1), 80);
    EXPECT_EQ(registry.ReadInteger(MainKey, QStringLiteral("CWidth"), -1), 800);
    EXPECT_EQ(registry.ReadInteger(MainKey, QStringLiteral("CHeight"), -1), 600);
    EXPECT_EQ(registry.ReadString(MainKey, QStringLiteral("CState"), QString()), QStringLiteral("wsNormal"));
}

TEST_F(FormPlacementTest, MaximisedWindowStoresItsState)
{
    FormPlacement(true, normalWindow(), QStringLiteral("QuillabyMain"), QStringLiteral("QVK"), registry);
    WindowPlacement form = normalWindow();
    form.maximized = true;
    form.width = 1920;
    // This second save over the first replaces CState with wsMaximized and still writes the width
    // it is given.
    FormPlacement(true, form, QStringLiteral("QuillabyMain"), QStringLiteral("QVK"), registry);

    EXPECT_EQ(registry.ReadString(MainKey, QStringLiteral("CState"), QString()),
              QStringLiteral("wsMaximized"));
    EXPECT_EQ(registry.ReadInteger(MainKey, QStringLiteral("CWidth"), -1), 1920);
}

TEST_F(FormPlacementTest, MinimisedWindowWritesNothing)
{
    FormPlacement(true, normalWindow(), QStringLiteral("QuillabyMain"), QStringLiteral("QVK"), registry);
    WindowPlacement form = normalWindow();
    form.minimized = true;
    form.left = 5;
    form.maximized = true;
    // Minimised outweighs the other fields: neither the changed left edge nor the maximised flag
    // reaches the registry, which keeps the first save's values.
    FormPlacement(true, form, QStringLiteral("QuillabyMain"), QStringLiteral("QVK"), registry);
    EXPECT_EQ(registry.ReadInteger(MainKey, QStringLiteral("CLeft"), -1), 120);
    EXPECT_EQ(registry.ReadString(MainKey, QStringLiteral("CState"), QString()), QStringLiteral("wsNormal"));

    // For a section that was never saved before, the minimised call creates no key at all.
    FormPlacement(true, form, QStringLiteral("Other"), QStringLiteral("QVK"), registry);
    EXPECT_FALSE(registry.KeyExists(QStringLiteral("Software\\Plinthor8\\FormDataQVK\\Other")));
}

// One row of the parameterised edge test: the left and top passed to FormPlacement, and the values
// expected back in CLeft and CTop.
struct EdgeCase
{
    int left;
    int top;
    int storedLeft;
    int storedTop;
};

class FormPlacementEdgeTest : public FormPlacementTest, public testing::WithParamInterface<EdgeCase>
{
};

// The rows below expect these results. Negative coordinates become 0, and values up to the
// screen's width and height are stored as given. Beyond those limits, a left becomes 700 and a top
// becomes 500. Each axis is judged on its own, so (5000, 40) gives (700, 40).
TEST_P(FormPlacementEdgeTest, KeepsEdgesOnScreen)
{
    WindowPlacement form = normalWindow();
    form.left = GetParam().left;
    form.top = GetParam().top;
    FormPlacement(true, form, QStringLiteral("QuillabyMain"), QStringLiteral("QVK"), registry);

    EXPECT_EQ(registry.ReadInteger(MainKey, QStringLiteral("CLeft"), -1), GetParam().storedLeft);
    EXPECT_EQ(registry.ReadInteger(MainKey, QStringLiteral("CTop"), -1), GetParam().storedTop);
}

// The screen is 1920 x 1080.
INSTANTIATE_TEST_SUITE_P(Cases, FormPlacementEdgeTest,
                         testing::Values(EdgeCase{0, 0, 0, 0}, EdgeCase{-8, -30, 0, 0}, EdgeCase{1, 1, 1, 1},
                                         EdgeCase{1920, 1080, 1920, 1080}, EdgeCase{1921, 1081, 700, 500},
                                         EdgeCase{5000, 40, 700, 40}, EdgeCase{40, 3000, 40, 500}));

// A leading T of the section and a leading t of the suffix both become C. So "TQuillabyMain" with
// "tools" lands under FormDataCools\CQuillabyMain, and neither unrenamed key is created.
TEST_F(FormPlacementTest, LeadingTOfSectionOrSuffixBecomesC)
{
    FormPlacement(true, normalWindow(), QStringLiteral("TQuillabyMain"), QStringLiteral("tools"), registry);

    const QString key = QStringLiteral("Software\\Plinthor8\\FormDataCools\\CQuillabyMain");
    EXPECT_EQ(registry.ReadInteger(key, QStringLiteral("CLeft"), -1), 120);
    EXPECT_FALSE(registry.KeyExists(QStringLiteral("Software\\Plinthor8\\FormDataTools")));
    EXPECT_FALSE(registry.KeyExists(QStringLiteral("Software\\Plinthor8\\FormDataCools\\TQuillabyMain")));
}

TEST_F(FormPlacementTest, LoadLeavesTheRegistryAlone)
{
    // With false as the first argument nothing is written, so the registry file is not even
    // created.
    FormPlacement(false, normalWindow(), QStringLiteral("QuillabyMain"), QStringLiteral("QVK"), registry);
    EXPECT_FALSE(QFile::exists(registry.filePath()));

    FormPlacement(true, normalWindow(), QStringLiteral("QuillabyMain"), QStringLiteral("QVK"), registry);
    WindowPlacement moved = normalWindow();
    moved.left = 300;
    // A load after a save leaves the stored left at 120 rather than the moved window's 300.
    FormPlacement(false, moved, QStringLiteral("QuillabyMain"), QStringLiteral("QVK"), registry);
    EXPECT_EQ(registry.ReadInteger(MainKey, QStringLiteral("CLeft"), -1), 120);
}

} // namespace
