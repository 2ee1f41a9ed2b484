// The frame of the tool dialogs: keys on release of a press seen by the dialog, help topic, What's
// This, the settings section read and written afresh, and the rules of the recently-used lists.
#include "platform/IniFile.h"
#include "support/FakeDialogService.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "toolkit/HelpLauncher.h"
#include "toolkit/TvaButton.h"
#include "tools/MruList.h"
#include "tools/ToolDialog.h"
#include "tools/ToolSettings.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QWhatsThis>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class SampleTool : public ToolDialog
{
public:
    SampleTool()
        : ToolDialog(QStringLiteral("csSample"), QStringLiteral("Sample"), 300, 200,
                     QStringLiteral("admin-tab"))
    {
        edit = new QLineEdit(this);
        edit->setGeometry(8, 8, 200, 23);
        AddCloseButton(QRect(202, 160, 90, 27));
        AddHelpButtons(QRect(8, 160, 27, 27), QRect(40, 160, 27, 27));
    }
    QLineEdit* edit = nullptr;
};

class ToolFrameTest : public ::testing::Test
{
protected:
    ToolFrameTest()
    {
        TestApplication();
        SetHelpFolder(home.file("help")); // empty: a topic gives the missing-help notice
    }
    ~ToolFrameTest() override { SetHelpFolder(QString()); }

    static void showActive(QWidget& form)
    {
        form.show();
        QApplication::setActiveWindow(&form);
        form.activateWindow();
    }

    bool helpShownFor(const QString& topic) const
    {
        for (const FakeDialogService::Message& message : dialogs.messages) {
            if (message.line1 == "The Help File is not available." && message.line2.contains(topic))
                return true;
        }
        return false;
    }

    TempHome home;
    FakeDialogService dialogs;
};

TEST_F(ToolFrameTest, F1AndEscActOnTheReleaseOfAKeyPressedInTheDialog)
{
    SampleTool tool;
    showActive(tool);
    tool.edit->setFocus();
    EXPECT_EQ(tool.windowTitle(), "Sample");
    EXPECT_EQ(tool.size(), QSize(300, 200));

    // The release of a key pressed in another window (the shortcut that opened the tool) is not
    // the tool's.
    QTest::keyRelease(tool.edit, Qt::Key_F1);
    QTest::keyRelease(tool.edit, Qt::Key_Escape);
    EXPECT_TRUE(tool.isVisible());
    EXPECT_TRUE(dialogs.messages.isEmpty());

    QTest::keyPress(tool.edit, Qt::Key_F1);
    EXPECT_TRUE(dialogs.messages.isEmpty()) << "F1 acts on release, not on press";
    QTest::keyRelease(tool.edit, Qt::Key_F1);
    EXPECT_TRUE(helpShownFor("admin-tab"));

    QTest::keyPress(tool.edit, Qt::Key_Escape);
    EXPECT_TRUE(tool.isVisible()) << "Esc acts on release, not on press";
    QTest::keyRelease(tool.edit, Qt::Key_Escape);
    EXPECT_FALSE(tool.isVisible());
}

TEST_F(ToolFrameTest, CloseHelpAndWhatsThisButtons)
{
    SampleTool tool;
    showActive(tool);
    EXPECT_EQ(tool.btnClose->text(), "Close");
    EXPECT_EQ(tool.btnClose->toolTip(), "Close this dialog box");
    EXPECT_FALSE(tool.btnHelp->Glyph().isNull());
    EXPECT_FALSE(tool.mnuHelpQ3->Glyph().isNull());

    QTest::mouseClick(tool.btnHelp, Qt::LeftButton);
    EXPECT_TRUE(helpShownFor("admin-tab"));
    QTest::mouseClick(tool.mnuHelpQ3, Qt::LeftButton);
    EXPECT_TRUE(QWhatsThis::inWhatsThisMode());
    QWhatsThis::leaveWhatsThisMode();
    QTest::mouseClick(tool.btnClose, Qt::LeftButton);
    EXPECT_FALSE(tool.isVisible());
}

TEST_F(ToolFrameTest, SettingsAreReadAndWrittenAfreshEachTime)
{
    const QString path = home.file("options.ini");
    const ToolSettings settings(path, "Sample");
    EXPECT_EQ(settings.ReadInteger("n", 7), 7);
    EXPECT_TRUE(settings.WriteInteger("n", 3));
    // Another writer between two reads is seen: nothing is kept between accesses.
    ASSERT_TRUE(IniFile(path).WriteString("Sample", "n", "9"));
    EXPECT_EQ(settings.ReadInteger("n", 7), 9);
    EXPECT_TRUE(settings.WriteString("s", "text"));
    EXPECT_EQ(IniFile(path).ReadString("Sample", "s", ""), "text");

    const QStringList list{"a.png", "b c.jpg", "/x/y.bmp"};
    EXPECT_TRUE(settings.WriteList("Count", "Item", list));
    EXPECT_EQ(IniFile(path).ReadString("Sample", "Count", ""), "3");
    EXPECT_EQ(IniFile(path).ReadString("Sample", "Item0", ""), "a.png");
    EXPECT_EQ(IniFile(path).ReadString("Sample", "Item2", ""), "/x/y.bmp");
    EXPECT_EQ(settings.ReadList("Count", "Item"), list);
    EXPECT_TRUE(ToolSettings(path, "Other").ReadList("Count", "Item").isEmpty());
}

TEST(MruListTest, AddAfterUseKeepsTheNewestAndDropsTheOldestOfMoreThanFour)
{
    struct Case
    {
        QStringList before;
        QString text;
        bool added;
        QStringList after;
    };
    const Case cases[] = {
        {{}, "a", true, {"a"}},
        {{"a", "b", "c"}, "d", true, {"a", "b", "c", "d"}},
        // The fifth item pushes the oldest out.
        {{"a", "b", "c", "d"}, "e", true, {"b", "c", "d", "e"}},
        // A list of five (grown by the browse button) loses one item per addition.
        {{"a", "b", "c", "d", "e"}, "f", true, {"b", "c", "d", "e", "f"}},
        // An item equal to the text (case counts) is not added again, nor is the list trimmed.
        {{"a", "b", "c", "d", "e"}, "c", false, {"a", "b", "c", "d", "e"}},
        {{"a.png"}, "A.png", true, {"a.png", "A.png"}},
        {{"a"}, "", false, {"a"}},
    };
    for (const Case& c : cases) {
        QStringList items = c.before;
        EXPECT_EQ(MruList::AddAfterUse(items, c.text), c.added) << c.text.toStdString();
        EXPECT_EQ(items, c.after) << c.text.toStdString();
    }

    QStringList five{"a", "b", "c", "d", "e"};
    EXPECT_TRUE(MruList::Add(five, "f"));
    EXPECT_EQ(five.size(), 6) << "a plain addition applies no limit";
    EXPECT_FALSE(MruList::Add(five, "f"));
}

TEST(MruListTest, ANewListLeavesTheTextInTheBox)
{
    TestApplication();
    QComboBox box;
    box.setEditable(true);
    box.setEditText("typed.png");
    MruList::SetItems(&box, {"one.png", "two.png"});
    EXPECT_EQ(box.currentText(), "typed.png");
    EXPECT_EQ(MruList::Items(&box), QStringList({"one.png", "two.png"}));
    MruList::SetItems(&box, {});
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(box.currentText(), "typed.png");
}

} // namespace
