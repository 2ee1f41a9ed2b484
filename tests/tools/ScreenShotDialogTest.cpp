// The "Web Capture" dialog driven through its controls, over a fake capture browser: the format
// and the file's extension, "Default", the settings in [ScrShot], the recently-used file names, the
// overwrite question, the outcome shown, and the wait for a capture with its cancel.
#include "capture/FakeCaptureBrowser.h"
#include "platform/IniFile.h"
#include "support/FakeDialogService.h"
#include "support/FullDisk.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "toolkit/DialogService.h"
#include "toolkit/HelpLauncher.h"
#include "toolkit/TvaButton.h"
#include "tools/MruList.h"
#include "tools/screenshot/TcsToolsFlash.h"
#include "tools/screenshot/TcsToolsScreenShot.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kSite = QStringLiteral("http://www.example.com/start");

class ScreenShotDialogTest : public ::testing::Test
{
protected:
    // Help is pointed into the temporary home for the test's life. The destructor sets it back to
    // an empty folder, so no later test sees this one's help folder.
    ScreenShotDialogTest()
    {
        TestApplication();
        SetHelpFolder(home.file("help"));
    }
    ~ScreenShotDialogTest() override { SetHelpFolder(QString()); }

    CaptureBrowserFactory factory()
    {
        // Every browser the dialog asks for is a new FakeCaptureBrowser sharing the fixture's
        // script. So script.made, script.destroyed, held and waitUntilEntered cover all captures
        // of a test.
        return [this] { return std::make_unique<FakeCaptureBrowser>(&script); };
    }

    // A dialog as ShowScreenShot makes it, shown and active, with the settings file read.
    std::unique_ptr<TcsToolsScreenShot> open(const QString& url = kSite)
    {
        auto form = std::make_unique<TcsToolsScreenShot>(factory());
        // The address is set before ReadSettings, so the settings file can't replace it. The tests
        // read it back as given.
        form->edtURL->setText(url);
        form->ReadSettings(ini());
        form->show();
        QApplication::setActiveWindow(form.get());
        form->activateWindow();
        return form;
    }

    QString ini() const { return home.file("options.ini"); }

    // Replaces the text of a box as the user does: focus, select all, type.
    static void type(QWidget* box, const QString& text)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, text);
    }

    // Picks a format in the drop-down list with the arrow keys.
    static void chooseFormat(TcsToolsScreenShot& form, const QString& text)
    {
        form.edtFormat->setFocus();
        QTest::keyClick(form.edtFormat, Qt::Key_Home);
        // The list holds JPG, BMP, PNG and GIF at indexes 0 to 3. Home goes to JPG, and Down moves
        // on until the text matches or the last index is reached. For example, "PNG" takes two
        // Downs. A text not in the list fails the assert on GIF.
        while (form.edtFormat->currentText() != text && form.edtFormat->currentIndex() < 3)
            QTest::keyClick(form.edtFormat, Qt::Key_Down);
        ASSERT_EQ(form.edtFormat->currentText(), text);
    }

    // Toggles the answer of an item with Space, as the user does in the list.
    // An item the arrow keys pass over (one that cannot be answered) is clicked on its check box
    // with the mouse instead.
    static void toggleAnswer(TcsToolsScreenShot& form, int item)
    {
        QTreeWidgetItem* target = form.ask->topLevelItem(item);
        form.ask->setFocus();
        QTest::keyClick(form.ask, Qt::Key_Home);
        // The arrow keys skip rows that are disabled. The walk stops at the target, when it has
        // passed the target, or when Down no longer moves, as on the last row.
        while (form.ask->currentItem() != target &&
               form.ask->indexOfTopLevelItem(form.ask->currentItem()) < item) {
            QTreeWidgetItem* before = form.ask->currentItem();
            QTest::keyClick(form.ask, Qt::Key_Down);
            if (form.ask->currentItem() == before)
                break;
        }
        if (form.ask->currentItem() == target) {
            QTest::keyClick(form.ask, Qt::Key_Space);
            return;
        }
        // The check box's rectangle is asked of the list's own style for that row, so the click
        // lands where a user would click. On a disabled row, the tests expect that click to change
        // nothing.
        QStyleOptionViewItem option;
        option.initFrom(form.ask->viewport());
        option.rect = form.ask->visualItemRect(target);
        option.features = QStyleOptionViewItem::HasCheckIndicator;
        const QRect box =
            form.ask->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, form.ask);
        QTest::mouseClick(form.ask->viewport(), Qt::LeftButton, {}, box.center());
    }

    static void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // The accessible cells of the row whose question has that caption, as assistive technology
    // finds them among the list's children: the question and, after it, its answer.
    static QList<QAccessibleInterface*> accessibleRow(TcsToolsScreenShot& form, const QString& caption)
    {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(form.ask);
        // The list's accessible children are one flat run of cells. A question cell is a TreeItem
        // named by its caption, and its answer cell comes right after it. i + 1 < childCount keeps
        // that pair inside the list.
        for (int i = 0; list && i + 1 < list->childCount(); ++i) {
            QAccessibleInterface* cell = list->child(i);
            if (cell && cell->role() == QAccessible::TreeItem && cell->text(QAccessible::Name) == caption)
                return {cell, list->child(i + 1)};
        }
        return {};
    }

    // Every cell of the row is heard as disabled, with the reason as its description, exactly
    // when the row is greyed.
    static void expectHeardAs(TcsToolsScreenShot& form, const QString& caption, const QString& reason)
    {
        const QList<QAccessibleInterface*> row = accessibleRow(form, caption);
        ASSERT_EQ(row.size(), 2) << caption.toStdString();
        for (QAccessibleInterface* cell : row) {
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->state().disabled, !reason.isEmpty()) << caption.toStdString();
            EXPECT_EQ(cell->text(QAccessible::Description), reason) << caption.toStdString();
        }
    }

    // Where the user's keys go: the focused control, else the dialog.
    static QWidget* focused(QWidget& form) { return form.focusWidget() ? form.focusWidget() : &form; }

    static void pressAndRelease(QWidget* target, Qt::Key key,
                                Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyPress(target, key, modifiers);
        QTest::keyRelease(target, key, modifiers);
    }

    // Questions the fake service was asked are left out, so only notices are returned.
    QList<FakeDialogService::Message> notices() const
    {
        QList<FakeDialogService::Message> found;
        for (const FakeDialogService::Message& message : dialogs.messages) {
            if (!message.question)
                found << message;
        }
        return found;
    }

    void writeFile(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        // A failed ASSERT here ends only this helper, not the calling test.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        // A file that can't be opened reads as empty, the same as a file that is empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    TempHome home;
    FakeDialogService dialogs;
    FakeScript script;
};

TEST(ScreenShotOptionsTest, SwapImageExtension)
{
    const struct
    {
        const char* name;
        const char* format;
        const char* result;
    } cases[] = {
        {"shot.jpg", "PNG", "shot.png"},
        {"shot", "BMP", "shot.bmp"},
        {"a.tar.jpg", "GIF", "a.tar.gif"},
        {"/home/ann/v1.2/page", "JPG", "/home/ann/v1.2/page.jpg"},
        {"  ", "PNG", "  "},
        {"", "PNG", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SwapImageExtension(c.name, c.format), QString::fromUtf8(c.result)) << c.name;
}

TEST(ScreenShotOptionsTest, AnswersMeanWhatTheirCaptionsSay)
{
    struct Case
    {
        int item;
        TDownloadOption flag;
        bool setOnYes;
    };
    // Each item is tried with Yes, No and no answer. For item 0, "Allow Frames", No sets
    // DLCTL_NO_FRAMEDOWNLOAD and Yes clears it. Item 4 and the force-offline flag are tried
    // separately below.
    const Case cases[] = {
        {0, DLCTL_NO_FRAMEDOWNLOAD, false},
        {1, DLCTL_DLIMAGES, true},
        {2, DLCTL_NO_RUNACTIVEXCTLS, false},
        {3, DLCTL_NO_JAVA, false},
        {5, DLCTL_VIDEOS, true},
        {6, DLCTL_OFFLINE, true},
        {7, DLCTL_PRAGMA_NO_CACHE, true},
        {8, DLCTL_NO_BEHAVIORS, false},
        {9, DLCTL_NO_METACHARSET, false},

        {11, DLCTL_NO_CLIENTPULL, false},
        {12, DLCTL_NO_SCRIPTS, false},
    };
    for (const Case& c : cases) {
        ScreenShotAnswers answers{};
        answers[c.item] = AnswerYes;
        EXPECT_EQ(ScreenShotDownloadOptions(answers).testFlag(c.flag), c.setOnYes) << "item " << c.item;
        answers[c.item] = AnswerNo;
        EXPECT_EQ(ScreenShotDownloadOptions(answers).testFlag(c.flag), !c.setOnYes) << "item " << c.item;
        answers[c.item] = AnswerNone;
        EXPECT_EQ(ScreenShotDownloadOptions(answers).testFlag(c.flag),
                  DefaultDownloadOptions.testFlag(c.flag))
            << "item " << c.item << ": no answer leaves the default";
    }
    // The answers start as Yes, also "Allow Force Offline": the capture stays online.
    for (const int answer : {AnswerYes, AnswerNo, AnswerNone}) {
        // However every answer is filled, the force-offline flag is never set.
        ScreenShotAnswers all;
        all.fill(answer);
        EXPECT_FALSE(ScreenShotDownloadOptions(all).testFlag(DLCTL_FORCEOFFLINE)) << answer;
    }

    ScreenShotAnswers answers{};
    // The UTF-8 answer picks one of two flags: No sets only the disable flag, and Yes sets only
    // the enable flag.
    answers[4] = AnswerNo;
    EXPECT_FALSE(ScreenShotDownloadOptions(answers).testFlag(DLCTL_URL_ENCODING_ENABLE_UTF8));
    EXPECT_TRUE(ScreenShotDownloadOptions(answers).testFlag(DLCTL_URL_ENCODING_DISABLE_UTF8));
    answers[4] = AnswerYes;
    EXPECT_TRUE(ScreenShotDownloadOptions(answers).testFlag(DLCTL_URL_ENCODING_ENABLE_UTF8));
    EXPECT_FALSE(ScreenShotDownloadOptions(answers).testFlag(DLCTL_URL_ENCODING_DISABLE_UTF8));
}

TEST(ScreenShotOptionsTest, TheRequestCarriesTheChoice)
{
    ScreenShotChoice choice;
    choice.url = kSite;
    choice.fileName = QStringLiteral("/tmp/shots/page.bmp");
    choice.formatIndex = 1;
    choice.width = 1024;
    choice.height = 300;
    choice.timeOut = 17;
    choice.answers.fill(AnswerYes);
    // Format index 1 is BMP. The folder is the part up to and including the last slash, and it is
    // empty for a bare name. Progress to keep, resize and quality are fixed at 100. Greyscale is
    // set only on Yes; No and no answer both leave it off.
    TPageCaptureInfo info = MakeScreenShotRequest(choice);
    EXPECT_EQ(info.CapturePageURL, kSite);
    EXPECT_EQ(info.CapturePageWidth, 1024);
    EXPECT_EQ(info.CapturePageHeight, 300);
    EXPECT_EQ(info.CaptureTimeoutSeconds, 17);
    EXPECT_EQ(info.CaptureMinProgressToKeep, 100);
    EXPECT_EQ(info.ImageFilePath, "/tmp/shots/");
    EXPECT_EQ(info.ImageFileName, "/tmp/shots/page.bmp");
    EXPECT_EQ(info.ImageFileType, ImageType::Bmp);
    EXPECT_EQ(info.ImageResizePercent, 100);
    EXPECT_EQ(info.ImageCompressionQuality, 100);
    EXPECT_TRUE(info.ImageGrayscaleConvert);

    choice.fileName = QStringLiteral("page");
    choice.answers[AskGreyscale] = AnswerNo;
    info = MakeScreenShotRequest(choice);
    EXPECT_EQ(info.ImageFilePath, "");
    EXPECT_FALSE(info.ImageGrayscaleConvert);
    choice.answers[AskGreyscale] = AnswerNone;
    EXPECT_FALSE(MakeScreenShotRequest(choice).ImageGrayscaleConvert);
}

TEST_F(ScreenShotDialogTest, FormatChangeSwapsTheExtensionAndSetsTheFileDialog)
{
    auto form = open();
    EXPECT_EQ(form->windowTitle(), "Web Capture");
    EXPECT_EQ(form->focusWidget(), form->edtURL) << "the address box has the focus when the dialog shows";
    EXPECT_EQ(form->edtWidth->value(), 800);
    EXPECT_EQ(form->edtHeight->value(), 600);
    EXPECT_EQ(form->edtTimeOut->value(), 10);
    EXPECT_EQ(form->edtFormat->currentText(), "JPG");
    EXPECT_EQ(form->Format().code, ImageType::Jpeg);

    // With an empty box nothing is filled in.
    chooseFormat(*form, "BMP");
    EXPECT_EQ(form->edtFileName->currentText(), "");

    // From here on, each format change swaps the extension of the name in the box. Format()
    // reports the code, the extension and the file dialog's filter for the new format.
    type(form->edtFileName, "shots/page.jpg");
    const struct
    {
        const char* format;
        quint8 code;
        const char* fileName;
        const char* filter;
    } steps[] = {{"PNG", ImageType::Png, "shots/page.png", "PNG (*.png)"},
                 {"GIF", ImageType::Gif, "shots/page.gif", "GIF (*.gif)"},
                 {"JPG", ImageType::Jpeg, "shots/page.jpg", "JPG (*.jpg)"},
                 {"BMP", ImageType::Bmp, "shots/page.bmp", "BMP (*.bmp)"}};
    for (const auto& step : steps) {
        chooseFormat(*form, step.format);
        EXPECT_EQ(form->edtFileName->currentText(), step.fileName);
        EXPECT_EQ(form->Format().code, step.code);
        EXPECT_EQ(form->Format().extension, step.format);
        EXPECT_EQ(form->Format().filter, step.filter);
    }
    EXPECT_EQ(form->edtFileName->toolTip(), "shots/page.bmp") << "the hint follows the text";
}

TEST_F(ScreenShotDialogTest, QuestionsTheBrowserCannotActOnAreShownDisabledWithTheReason)
{
    IniFile settings(ini());
    // A stored 2 reads as No. The Java question is disabled, so toggling it must not change that
    // stored answer, and writing the settings must give 2 back.
    ASSERT_TRUE(settings.WriteInteger("ScrShot", "iniScrShotAllowJavaI", 2));
    auto form = open();
    const struct
    {
        int item;
        const char* caption;
        const char* reason; // empty where the answer acts
    } cases[] = {
        {0, "Allow Frames", ""},
        {1, "Allow Images", ""},
        {2, "Allow ActiveX", "The browser runs no ActiveX controls"},
        {3, "Allow Java", "The browser runs no Java applets"},
        {4, "Allow UTF8", "The browser always sends addresses in UTF-8"},
        {5, "Allow Videos", ""},
        {6, "Allow Offline", "Each capture starts with an empty cache: offline it would show nothing"},
        {7, "Allow Ignore Cache", ""},
        {8, "Allow Behaviors", "The browser has no behaviors"},
        {9, "Allow Meta-Charset", "The browser always reads the character set a page names"},
        {10, "Allow Force Offline", "Each capture starts with an empty cache: offline it would show nothing"},
        {11, "Allow Client Pull", ""},
        {12, "Allow Scripts", ""},
        {14, "Prompt to Overwrite", ""},
    };
    // Item 13 is not in the list. Greyscale's enabled state depends on the format and is checked
    // in the next test.
    for (const auto& c : cases) {
        QTreeWidgetItem* row = form->ask->topLevelItem(c.item);
        ASSERT_EQ(row->text(0), c.caption);
        // A row is answerable exactly when its reason is empty. Only then does toggling it change
        // the answer, whether by Space or by clicking its check box.
        const bool answerable = QString(c.reason).isEmpty();
        EXPECT_EQ(row->flags().testFlag(Qt::ItemIsEnabled), answerable) << c.caption;
        EXPECT_EQ(row->toolTip(0), c.reason) << c.caption;
        expectHeardAs(*form, c.caption, c.reason);
        const int before = form->Answers()[c.item];
        toggleAnswer(*form, c.item);
        EXPECT_EQ(form->Answers()[c.item] != before, answerable) << c.caption;
    }

    // The stored answer of a question that cannot be answered is kept as it was.
    EXPECT_EQ(form->Answers()[3], AnswerNo);
    ASSERT_TRUE(form->WriteSettings(ini()));
    EXPECT_EQ(IniFile(ini()).ReadInteger("ScrShot", "iniScrShotAllowJavaI", 0), 2);
}

TEST_F(ScreenShotDialogTest, GreyscaleCanBeAnsweredForJpgOnly)
{
    auto form = open();
    const struct
    {
        const char* format;
        bool answerable;
    } cases[] = {{"PNG", false}, {"JPG", true}, {"BMP", false}, {"GIF", false}};
    // Only JPG leaves Greyscale enabled with no tooltip. Each other format disables it, gives it
    // the reason, and makes a toggle change nothing.
    for (const auto& c : cases) {
        chooseFormat(*form, c.format);
        QTreeWidgetItem* grey = form->ask->topLevelItem(AskGreyscale);
        ASSERT_EQ(grey->text(0), "Greyscale");
        EXPECT_EQ(grey->flags().testFlag(Qt::ItemIsEnabled), c.answerable) << c.format;
        EXPECT_EQ(grey->toolTip(0).isEmpty(), c.answerable) << c.format;
        expectHeardAs(*form, "Greyscale", c.answerable ? "" : "Greyscale applies to JPG pictures only");
        const int before = form->Answers()[AskGreyscale];
        toggleAnswer(*form, AskGreyscale);
        EXPECT_EQ(form->Answers()[AskGreyscale] != before, c.answerable) << c.format;
    }
}

// The answer list's accessible cells are numbered as the cells of any tree view are, which is
// where the list's own accessibility events (the focus moving to a row) point; they stay the same
// cells, and the focus and the point under the mouse find the row the user is on.
TEST_F(ScreenShotDialogTest, TheAnswerListsAccessibleCellsAreWhereItsEventsPoint)
{
    auto form = open();
    // A plain QTreeWidget with the same texts serves as the yardstick: its accessible children are
    // numbered the way any tree view's are.
    QTreeWidget plain;
    plain.setColumnCount(form->ask->columnCount());
    for (int i = 0; i < form->ask->topLevelItemCount(); ++i)
        new QTreeWidgetItem(&plain,
                            {form->ask->topLevelItem(i)->text(0), form->ask->topLevelItem(i)->text(1)});
    plain.show();
    // The plain tree's items are laid out before its accessible children are counted and compared.
    plain.doItemsLayout();
    QAccessibleInterface* expected = QAccessible::queryAccessibleInterface(&plain);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(form->ask);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::Tree);
    ASSERT_EQ(list->childCount(), expected->childCount());
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* cell = list->child(i);
        ASSERT_NE(cell, nullptr) << i;
        EXPECT_EQ(cell->role(), expected->child(i)->role()) << i;
        EXPECT_EQ(cell->text(QAccessible::Name), expected->child(i)->text(QAccessible::Name)) << i;
        EXPECT_EQ(cell->parent(), list) << i;
        // Asking for the same child twice must return the same interface, and parent and
        // indexOfChild must agree with it.
        EXPECT_EQ(list->child(i), cell) << i;
        EXPECT_EQ(list->indexOfChild(cell), i);
    }

    form->ask->setFocus();
    QTest::keyClick(form->ask, Qt::Key_Home);
    // Row 0, "Allow Frames", is enabled, so Home lands on it and one Down reaches "Allow Images".
    QTest::keyClick(form->ask, Qt::Key_Down);
    ASSERT_EQ(form->ask->currentItem()->text(0), "Allow Images");
    const QList<QAccessibleInterface*> images = accessibleRow(*form, "Allow Images");
    ASSERT_EQ(images.size(), 2);
    EXPECT_EQ(list->focusChild(), images[0]);
    EXPECT_TRUE(images[0]->state().focused);
    EXPECT_TRUE(images[0]->state().checkable);
    // A point at the centre of the answer cell must find that cell, not the row's question cell.
    const QPoint centre = images[1]->rect().center();
    EXPECT_EQ(list->childAt(centre.x(), centre.y()), images[1]);
}

TEST_F(ScreenShotDialogTest, DefaultAnswersYesToEveryQuestion)
{
    IniFile settings(ini());
    // Stored values: 2 reads as No and 0 as no answer. Together with the toggles below, that
    // leaves Yes, No and no answer all present before Default is clicked.
    ASSERT_TRUE(settings.WriteInteger("ScrShot", "iniScrShotGrey", 2));
    ASSERT_TRUE(settings.WriteInteger("ScrShot", "iniScrShotOverwrite", 0));
    ASSERT_TRUE(settings.WriteInteger("ScrShot", "iniScrShotAllowImagesI", 2));
    auto form = open();
    ASSERT_EQ(form->ask->topLevelItemCount(), ScreenShotAskCount);
    EXPECT_EQ(form->ask->topLevelItem(1)->text(0), "Allow Images");
    EXPECT_EQ(form->ask->topLevelItem(1)->text(1), "No");
    EXPECT_EQ(form->ask->topLevelItem(14)->text(0), "Prompt to Overwrite");
    toggleAnswer(*form, 0);
    toggleAnswer(*form, 12);
    EXPECT_EQ(form->Answers()[0], AnswerNo);
    EXPECT_EQ(form->Answers()[12], AnswerNo);
    EXPECT_EQ(form->Answers()[13], AnswerNo);
    EXPECT_EQ(form->Answers()[14], AnswerNone);

    click(form->btnDefault);
    for (int i = 0; i < ScreenShotAskCount; ++i) {
        EXPECT_EQ(form->Answers()[i], AnswerYes) << "item " << i;
        EXPECT_EQ(form->ask->topLevelItem(i)->text(1), "Yes") << "item " << i;
    }
}

TEST_F(ScreenShotDialogTest, SettingsRoundTripThroughTheLauncher)
{
    IniFile settings(ini());
    ASSERT_TRUE(settings.WriteInteger("ScrShot", "iniScrShotMRUCount", 2));
    ASSERT_TRUE(settings.WriteString("ScrShot", "iniScrShotMRU0", "/old/one.png"));
    ASSERT_TRUE(settings.WriteString("ScrShot", "iniScrShotMRU1", "/old/two.png"));
    ASSERT_TRUE(settings.WriteInteger("ScrShot", "iniScrShotExtA", 2));
    ASSERT_TRUE(settings.WriteInteger("ScrShot", "iniScrShotTimeOut", 25));
    ASSERT_TRUE(settings.WriteInteger("ScrShot", "iniScrShotAllowFramesI", 0));
    ASSERT_TRUE(settings.WriteInteger("ScrShot", "iniScrShotAllowJavaI", 2));
    ASSERT_TRUE(settings.WriteInteger("ScrShot", "iniScrShotMetaI", 3));

    bool seen = false;
    // ShowScreenShot runs the dialog modally and returns only when it closes. So the checks run
    // from a zero-delay timer that fires inside its event loop.
    QTimer::singleShot(0, [&] {
        auto* form = qobject_cast<TcsToolsScreenShot*>(QApplication::activeModalWidget());
        // A failed ASSERT here ends only the lambda. The flag seen, checked after ShowScreenShot
        // returns, shows whether the checks ran.
        ASSERT_NE(form, nullptr);
        // The timer is parented to the form, so it is dropped with the form if the form is
        // destroyed first.
        QTimer::singleShot(30000, form, [form] { form->reject(); }); // fails rather than hangs
        seen = true;
        EXPECT_EQ(form->edtURL->text(), kSite);
        EXPECT_EQ(MruList::Items(form->edtFileName), QStringList({"/old/one.png", "/old/two.png"}));
        EXPECT_EQ(form->edtFormat->currentText(), "PNG");
        EXPECT_EQ(form->Format().code, ImageType::Png) << "reading the format runs the format change";
        EXPECT_EQ(form->edtTimeOut->value(), 25);
        const ScreenShotAnswers answers = form->Answers();
        EXPECT_EQ(answers[0], AnswerNone);
        EXPECT_EQ(answers[3], AnswerNo);
        // 3 is not a stored answer value, so the answer is left unset and is written back as 0.
        EXPECT_EQ(answers[9], AnswerNone) << "a stored 3 leaves the answer unset";
        EXPECT_EQ(answers[1], AnswerYes) << "a missing key reads as Yes";

        chooseFormat(*form, "GIF");
        type(form->edtTimeOut, "40");
        type(form->edtWidth, "1000");
        toggleAnswer(*form, 1);
        pressAndRelease(focused(*form), Qt::Key_Escape);
    });
    ShowScreenShot(kSite, ini(), factory());
    ASSERT_TRUE(seen);

    const IniFile written(ini());
    // The values written match the mapping: Yes is 1, No is 2 and no answer is 0. Images went from
    // Yes to No, so 2. Frames had no answer, so 0. GIF is format 3, and the timeout is the 40
    // typed.
    EXPECT_EQ(written.ReadString("ScrShot", "iniScrShotMRUCount", ""), "2");
    EXPECT_EQ(written.ReadString("ScrShot", "iniScrShotMRU1", ""), "/old/two.png");
    EXPECT_EQ(written.ReadString("ScrShot", "iniScrShotExtA", ""), "3");
    EXPECT_EQ(written.ReadString("ScrShot", "iniScrShotTimeOut", ""), "40");
    EXPECT_EQ(written.ReadString("ScrShot", "iniScrShotAllowFramesI", ""), "0");
    EXPECT_EQ(written.ReadString("ScrShot", "iniScrShotAllowImagesI", ""), "2");
    EXPECT_EQ(written.ReadString("ScrShot", "iniScrShotAllowJavaI", ""), "2");
    EXPECT_EQ(written.ReadString("ScrShot", "iniScrShotMetaI", ""), "0");
    EXPECT_EQ(written.ReadString("ScrShot", "iniScrShotOverwrite", ""), "1");
    // The five keys are the list count, the two list entries, the format and the timeout, plus one
    // key per question. The typed width of 1000 is not stored.
    EXPECT_EQ(written.ReadSection("ScrShot").size(), 5 + ScreenShotAskCount)
        << "width and height are not stored";
    EXPECT_EQ(script.made, 0) << "closing captures nothing";
}

TEST_F(ScreenShotDialogTest, TheOutcomeIsShownAndOnlyASavedFileJoinsTheList)
{
    const QString blocker = home.file("a-file");
    // A file stands where the BMP case puts a folder, so that save fails.
    writeFile(blocker, "not a folder");
    struct Case
    {
        QString format;
        QString fileName;
        QString expected; // the notice, before escaping
        bool saved;
    };
    const Case cases[] = {
        {"PNG", home.file("shot.png"),
         "Captured page image for URL \"" + kSite + "\" saved to \"" + home.file("shot.png") + "\"", true},
        {"BMP", blocker + "/shot.bmp",
         "Unable to save image file for URL \"" + kSite + "\" to a file named \"" + blocker + "/shot.bmp\"",
         false},
    };
    auto form = open();
    for (const Case& c : cases) {
        dialogs.messages.clear();
        chooseFormat(*form, c.format);
        type(form->edtFileName, c.fileName);
        click(form->btnMakeScreenShot);
        ASSERT_EQ(notices().size(), 1) << c.fileName.toStdString();
        EXPECT_EQ(notices().at(0).title, "");
        // Only the start of the notice is compared. The expected text is escaped with HtmlText
        // first, as the notice is.
        EXPECT_TRUE(notices().at(0).line1.startsWith(HtmlText(c.expected)))
            << notices().at(0).line1.toStdString();
        EXPECT_EQ(form->Capture().LastRequest().Status,
                  c.saved ? CaptureStatus::Captured : CaptureStatus::Failed);
        EXPECT_EQ(MruList::Items(form->edtFileName).contains(c.fileName), c.saved)
            << c.fileName.toStdString();
    }
    // The saved PNG has the dialog's default size of 800 × 600.
    const QImage image(home.file("shot.png"));
    EXPECT_EQ(image.size(), QSize(800, 600));

    // A refused address captures nothing and says why.
    for (const auto& [url, text] :
         {std::pair<QString, QString>{"javascript:alert(1)",
                                      "includes a protocol reference of \"javascript:\""},
          std::pair<QString, QString>{"   ", "No URL was provided."}}) {
        dialogs.messages.clear();
        const int made = script.made;
        type(form->edtURL, url);
        click(form->btnMakeScreenShot);
        ASSERT_EQ(notices().size(), 1);
        EXPECT_TRUE(notices().at(0).line1.contains(HtmlText(text))) << notices().at(0).line1.toStdString();
        EXPECT_EQ(script.made, made);
    }
}

// GIF stays in the format list, and a stored GIF stays chosen, but no GIF picture is ever written:
// Make Screenshot says so before any page is loaded, and writes nothing.
TEST_F(ScreenShotDialogTest, AGifCaptureIsRefusedWithItsTrueReasonAndWritesNothing)
{
    auto form = open();
    chooseFormat(*form, "GIF");
    const QString target = home.file("shot.gif");
    type(form->edtFileName, target);
    click(form->btnMakeScreenShot);

    // The refusal comes before any browser is made, so the script counts none and no file appears
    // in home.
    ASSERT_EQ(notices().size(), 1);
    EXPECT_EQ(notices().at(0).line1,
              HtmlText("GIF pictures are not written by this program: choose JPG, BMP or PNG."));
    EXPECT_EQ(script.made, 0) << "no page is loaded";
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files), QStringList{}) << "nothing is written beside it";
    EXPECT_FALSE(MruList::Items(form->edtFileName).contains(target));
    EXPECT_TRUE(form->btnMakeScreenShot->isVisible()) << "the dialog waits for the next choice";
    EXPECT_TRUE(form->btnMakeScreenShot->isEnabled());

    // The choice itself is kept as the user left it.
    EXPECT_EQ(form->edtFormat->currentText(), "GIF");
    ASSERT_TRUE(form->WriteSettings(ini()));
    // GIF is format 3, and it is written back as chosen.
    EXPECT_EQ(IniFile(ini()).ReadInteger("ScrShot", "iniScrShotExtA", 0), 3);
}

TEST_F(ScreenShotDialogTest, ACaptureAddsItsFileToTheListAndTheBrowseButtonAddsWithoutLimit)
{
    IniFile settings(ini());
    // The list starts with five stored names, f0 to f4, oldest first.
    ASSERT_TRUE(settings.WriteInteger("ScrShot", "iniScrShotMRUCount", 5));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(settings.WriteString("ScrShot", "iniScrShotMRU" + QString::number(i),
                                         home.file(QString("f%1.jpg").arg(i))));
    auto form = open();
    const QString chosen = home.file("chosen.jpg");
    form->ChooseFileName = [&] { return chosen; };
    click(form->edtFileNameAltButton);
    EXPECT_EQ(form->edtFileName->currentText(), chosen);
    EXPECT_EQ(form->edtFileName->count(), 6) << "the browse button applies no limit";
    click(form->edtFileNameAltButton);
    // The same name picked again leaves the count at six.
    EXPECT_EQ(form->edtFileName->count(), 6) << "a name already listed is not added again";

    const QString sixth = home.file("sixth.jpg");
    type(form->edtFileName, sixth);
    click(form->btnMakeScreenShot);
    ASSERT_EQ(form->Capture().LastRequest().Status, CaptureStatus::Captured);
    // Six names before the capture and six after it: the captured name went to the end and f0, the
    // oldest, went from the front.
    const QStringList expected{
        home.file("f1.jpg"), home.file("f2.jpg"), home.file("f3.jpg"), home.file("f4.jpg"), chosen, sixth};
    EXPECT_EQ(MruList::Items(form->edtFileName), expected) << "the oldest of the list went";
    EXPECT_EQ(form->edtFileName->currentText(), sixth);
}

TEST_F(ScreenShotDialogTest, PromptToOverwriteAsksBeforeReplacingAFile)
{
    const QString target = home.file("shot.png");
    auto form = open();
    chooseFormat(*form, "PNG");
    type(form->edtFileName, target);

    // A new file: nothing to ask.
    click(form->btnMakeScreenShot);
    EXPECT_TRUE(QImage(target).size() == QSize(800, 600));
    for (const auto& message : dialogs.messages)
        EXPECT_FALSE(message.question);

    // No keeps the file as it is and captures nothing.
    writeFile(target, "old");
    dialogs.messages.clear();
    // The fake service gives 2 as the answer to the question. Per the comments here, that is No,
    // and 1 is Yes.
    dialogs.answers = {2};
    const int made = script.made;
    click(form->btnMakeScreenShot);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.at(0).question);
    EXPECT_TRUE(dialogs.messages.at(0).line1.contains(HtmlText(target)));
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(script.made, made);

    // Yes replaces it.
    dialogs.messages.clear();
    dialogs.answers = {1};
    click(form->btnMakeScreenShot);
    // Two messages: the question, then the notice of the saved file.
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_TRUE(dialogs.messages.at(0).question);
    EXPECT_TRUE(QImage(target).size() == QSize(800, 600));
    // Only shot.png matches shot*, so the replaced file left no second or temporary file beside
    // it.
    EXPECT_EQ(QDir(home.path()).entryList({"shot*"}), QStringList({"shot.png"}));

    // "Prompt to Overwrite" = No replaces without asking.
    writeFile(target, "old");
    toggleAnswer(*form, AskPromptToOverwrite);
    ASSERT_EQ(form->Answers()[AskPromptToOverwrite], AnswerNo);
    dialogs.messages.clear();
    click(form->btnMakeScreenShot);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_FALSE(dialogs.messages.at(0).question);
    EXPECT_TRUE(QImage(target).size() == QSize(800, 600));
}

TEST_F(ScreenShotDialogTest, OnAFullDiskTheOldPictureStaysAndTheNoticeSaysWhy)
{
    // A small tmpfs gives a disk that can really be filled. Where none can be mounted, the test is
    // skipped with the reason the mount gave.
    SmallTmpfs disk(home.file("disk"));
    if (!disk.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (" << disk.Refusal().toStdString() << ")";
    const QString old = home.file("disk/old.png");
    auto form = open();
    chooseFormat(*form, "PNG");
    type(form->edtFileName, old);
    click(form->btnMakeScreenShot);
    ASSERT_EQ(form->Capture().LastRequest().Status, CaptureStatus::Captured);
    const QByteArray before = readFile(old);
    // Small enough to sit whole in a buffer of the file layer, where a failed write shows only when
    // the buffer is flushed.
    ASSERT_GT(before.size(), 0);
    ASSERT_LT(before.size(), 16 * 1024);
    ASSERT_TRUE(disk.Fill());
    // Prompt to Overwrite is Yes, so the first case must answer Yes to the question about
    // replacing old.png. The new name asks nothing.
    ASSERT_EQ(form->Answers()[AskPromptToOverwrite], AnswerYes);

    struct Case
    {
        const char* what;
        QString fileName;
        QList<int> answers; // to the question whether to replace
    };
    const Case cases[] = {
        {"replacing the old picture", old, {1}},
        {"a new name", home.file("disk/new.png"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.messages.clear();
        dialogs.answers = c.answers;
        type(form->edtFileName, c.fileName);
        click(form->btnMakeScreenShot);
        EXPECT_EQ(form->Capture().LastRequest().Status, CaptureStatus::Failed);
        ASSERT_EQ(notices().size(), 1);
        const QString notice = notices().at(0).line1;
        EXPECT_TRUE(notice.startsWith(HtmlText("Unable to save image file for URL \"" + kSite +
                                               "\" to a file named \"" + c.fileName + "\"")))
            << notice.toStdString();
        // The notice carries the system's own text for ENOSPC, the no-space error, in its escaped
        // form.
        EXPECT_TRUE(notice.contains(HtmlText(QString::fromLocal8Bit(std::strerror(ENOSPC)))))
            << notice.toStdString();
        EXPECT_EQ(readFile(old), before);
        // The listing includes hidden files, so only the filler and the old picture may remain: no
        // partial new.png and no temporary file.
        EXPECT_EQ(QDir(home.file("disk")).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{"filler", "old.png"}));
        EXPECT_FALSE(MruList::Items(form->edtFileName).contains(home.file("disk/new.png")));
    }
}

TEST_F(ScreenShotDialogTest, AllowImagesNoReachesTheRequest)
{
    auto form = open();
    type(form->edtFileName, home.file("page"));
    // Item 1, "Allow Images", starts as Yes. One toggle makes it No for the first capture, and the
    // second sets it back to Yes.
    toggleAnswer(*form, 1);
    click(form->btnMakeScreenShot);
    EXPECT_FALSE(form->Capture().LastRequest().CaptureDownloadOptions.testFlag(DLCTL_DLIMAGES));
    toggleAnswer(*form, 1);
    type(form->edtFileName, home.file("page2"));
    click(form->btnMakeScreenShot);
    // The name was typed without an extension, and the request gets ".jpg" for the JPG format.
    ASSERT_EQ(form->Capture().LastRequest().ImageFileName, home.file("page2.jpg"));
    EXPECT_TRUE(form->Capture().LastRequest().CaptureDownloadOptions.testFlag(DLCTL_DLIMAGES));
}

// The capture waits with the event loop running: the dialog's controls are disabled, the cursor
// busy, and "Cancel" is offered. Runs `whileWaiting` once the capture's browser waits for the page.
class ScreenShotWaitTest : public ScreenShotDialogTest
{
protected:
    void makeScreenShotWhileHeld(TcsToolsScreenShot& form, const std::function<void()>& whileWaiting)
    {
        // With held set, the fake browser waits in its page load until released.
        script.held = true;
        bool clickReturned = false;
        bool ran = false;
        // context is local to this method, so both the connection and the queued timer end with
        // it.
        QObject context;
        // When the capture starts running, a zero-delay timer is queued. It fires inside the event
        // loop the click is still waiting in. clickReturned still false proves the click has not
        // returned yet.
        QObject::connect(&form.Capture(), &ScreenShotCapture::runningChanged, &context, [&](bool running) {
            if (!running)
                return;
            QTimer::singleShot(0, &context, [&] {
                ASSERT_TRUE(script.waitUntilEntered(1)) << "the capture never waited for its page";
                ran = true;
                EXPECT_FALSE(clickReturned);
                for (QWidget* control : std::initializer_list<QWidget*>{
                         form.edtURL, form.edtFileName, form.edtFileNameAltButton, form.edtFormat,
                         form.edtWidth, form.edtHeight, form.edtTimeOut, form.ask, form.btnDefault,
                         form.btnClose})
                    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
                EXPECT_FALSE(form.btnMakeScreenShot->isVisible());
                EXPECT_TRUE(form.btnCancel->isVisible());
                EXPECT_TRUE(form.btnCancel->isEnabled());
                ASSERT_NE(QApplication::overrideCursor(), nullptr);
                EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
                // whileWaiting must end the wait, by release, Cancel or Esc, for the click to
                // return. Afterwards ran must be true and the busy cursor gone.
                whileWaiting();
            });
        });
        click(form.btnMakeScreenShot);
        clickReturned = true;
        EXPECT_TRUE(ran);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
};

TEST_F(ScreenShotWaitTest, MakeScreenshotReturnsWhenThePageIsDone)
{
    auto form = open();
    chooseFormat(*form, "PNG");
    type(form->edtFileName, home.file("held.png"));
    makeScreenShotWhileHeld(*form, [&] {
        EXPECT_FALSE(QFile::exists(home.file("held.png")));
        // The picture is written only after the page is released.
        script.release();
    });
    EXPECT_EQ(form->Capture().LastRequest().Status, CaptureStatus::Captured);
    EXPECT_TRUE(QFile::exists(home.file("held.png")));
    EXPECT_TRUE(form->edtURL->isEnabled());
    EXPECT_TRUE(form->btnMakeScreenShot->isVisible());
    EXPECT_FALSE(form->btnCancel->isVisible());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(ScreenShotWaitTest, CancelEndsTheCaptureWithStatus5)
{
    auto form = open();
    type(form->edtFileName, home.file("cancelled.jpg"));
    makeScreenShotWhileHeld(*form, [&] { click(form->btnCancel); });
    EXPECT_EQ(form->Capture().LastRequest().Status, CaptureStatus::Terminated);
    EXPECT_TRUE(notices().isEmpty()) << "the user's own cancel needs no notice";
    EXPECT_FALSE(QFile::exists(home.file("cancelled.jpg")));
    // No settings were read, so the list started empty, and a cancelled capture adds nothing to
    // it.
    EXPECT_EQ(form->edtFileName->count(), 0) << "a cancelled capture adds no file name";
    EXPECT_TRUE(form->edtURL->isEnabled());
    EXPECT_TRUE(form->isVisible());
}

TEST_F(ScreenShotWaitTest, EscDuringACaptureEndsItAndThenClosesTheDialog)
{
    auto form = open();
    type(form->edtFileName, home.file("closed.jpg"));
    makeScreenShotWhileHeld(*form, [&] {
        pressAndRelease(focused(*form), Qt::Key_Escape);
        // The dialog stays until the capture has ended and only then closes.
        EXPECT_TRUE(form->isVisible()) << "the dialog waits for the capture to end";
    });
    EXPECT_EQ(form->Capture().LastRequest().Status, CaptureStatus::Terminated);
    EXPECT_FALSE(form->isVisible());
    // Every browser the capture made has also been destroyed.
    EXPECT_EQ(script.made, script.destroyed);
}

TEST_F(ScreenShotDialogTest, CtrlWClosesOnTheReleaseOfItsOwnPress)
{
    auto form = open();
    // The release of the Ctrl+W that opened the dialog from the main window.
    QTest::keyRelease(form->edtURL, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(form->isVisible());
    pressAndRelease(form->edtURL, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(form->isVisible());
}

TEST(CaptureFlashTest, NothingActsAndOnlyTheCloseBoxClosesIt)
{
    TestApplication();
    TcsToolsFlash form;
    form.show();
    QApplication::setActiveWindow(&form);
    form.activateWindow();
    EXPECT_EQ(form.windowTitle(), "Capture Flash");
    EXPECT_EQ(form.btnMakeScreenShot->text(), "Make Screenshot");
    EXPECT_EQ(form.btnClose->text(), "Close");
    // The clicks on both buttons and the Esc, F1 and Return keys must all leave the window open.
    // Only close(), the window's close box, shuts it.
    QTest::mouseClick(form.btnMakeScreenShot, Qt::LeftButton);
    QTest::mouseClick(form.btnClose, Qt::LeftButton);
    form.edtURL->setFocus();
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_F1, Qt::Key_Return}) {
        QTest::keyPress(form.edtURL, key);
        QTest::keyRelease(form.edtURL, key);
    }
    EXPECT_TRUE(form.isVisible());
    form.close(); // the window's close box
    EXPECT_FALSE(form.isVisible());
}

} // namespace
