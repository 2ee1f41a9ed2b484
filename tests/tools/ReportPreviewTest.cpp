// The report preview driven through its toolbar, its find box and the keys a user presses, over a
// "List of Bookmarks" of four pages.
#include "ReportFixtures.h"
#include "support/CraftedReports.h"
#include "support/FakeDialogService.h"
#include "support/TestApplication.h"
#include "toolkit/TvaButton.h"
#include "tools/reports/PageCapacity.h"
#include "tools/reports/ReportFile.h"
#include "tools/reports/TcsToolsReport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintPreviewWidget>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;
using namespace reportfixtures;

namespace {

const QColor MarkColor(255, 214, 0);

// A key pressed in the find box, and the page and the text of the hit it goes to.
struct FindStep
{
    int key;
    Qt::KeyboardModifiers modifiers;
    int page;
    const char* text;
};

// 120 entries: on four pages of the list. "Zephyr" stands in the folder of entry 3, the name of
// entry 90 and the address of entry 115; "zephyrus" nowhere.
caBlock listEntry(int i)
{
    caBlock entry;
    InitBlock(entry, QDate(2026, 12, 1));
    entry.name =
        i == 90 ? QStringLiteral("ZEPHYR Air") : QStringLiteral("Entry %1").arg(i, 3, 10, QChar('0'));
    entry.folder = i == 3 ? QStringLiteral("/travel/Zephyr") : QStringLiteral("/shop");
    entry.website = i == 115 ? QStringLiteral("https://zephyr.example.com/")
                             : QStringLiteral("https://e%1.example.com/").arg(i);
    return entry;
}

// The page (from 1) of the first cell of a prepared report that holds text.
int pageOf(const PreparedReport& report, const QString& text)
{
    for (int p = 0; p < report.pages.size(); ++p)
        for (const PreparedBand& band : report.pages[p].bands)
            for (const PreparedCell& cell : band.cells)
                if (cell.text == text)
                    return p + 1;
    return 0;
}

int markedPixels(QWidget* widget)
{
    const QImage shown = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            count += shown.pixelColor(x, y) == MarkColor;
    return count;
}

// The share of pixels (0 to 1) in which two pictures of one size differ by more than a little.
double differingShare(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QColor p = left.pixelColor(x, y);
            const QColor q = right.pixelColor(x, y);
            differing += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) +
                             std::abs(p.blue() - q.blue()) >
                         48;
        }
    }
    return double(differing) / (double(left.width()) * left.height());
}

class ReportPreviewTest : public ::testing::Test
{
protected:
    ReportPreviewTest()
    {
        TestApplication();
        session.CreateFile(home.file("data.qvkx"), QStringLiteral("pw"));
        for (int i = 0; i < 120; ++i)
            session.AppendEntry(listEntry(i));
        form = std::make_unique<TcsToolsReport>(session);
        form->Now = [] { return QDateTime(QDate(2026, 12, 13), QTime(10, 11, 12)); };
        form->ChooseSaveFile = [this](QWidget*, const PreparedReport&) { return savePath; };
        form->ChooseOpenFile = [this](QWidget*) { return openPath; };
        form->show();
    }

    // Opens the preview of the list (or of the passwords), runs check on it while it is shown, and closes it.
    void preview(const std::function<void(ReportPreview&)>& check, bool passwords = false)
    {
        int shown = 0;
        form->PreviewShown = [&](ReportPreview& preview) {
            ++shown;
            QApplication::setActiveWindow(&preview);
            check(preview);
            preview.close();
        };
        if (passwords) {
            form->main->setCurrentWidget(form->tsPass);
            QTest::mouseClick(form->btnPrintPreviewA, Qt::LeftButton);
        } else {
            form->main->setCurrentWidget(form->tsReport);
            QTest::mouseClick(form->btnPrintPreview, Qt::LeftButton);
        }
        ASSERT_EQ(shown, 1);
    }

    static QWidget* focused() { return QApplication::focusWidget(); }
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ASSERT_NE(focused(), nullptr);
        QTest::keyClick(focused(), Qt::Key(key), modifiers);
    }
    // Clicks the tool of that name on whichever row of tools it stands.
    static void clickToolbar(ReportPreview& preview, const QString& text)
    {
        for (QToolBar* toolBar : preview.findChildren<QToolBar*>()) {
            for (QAction* action : toolBar->actions()) {
                if (action->text() == text) {
                    QTest::mouseClick(toolBar->widgetForAction(action), Qt::LeftButton);
                    return;
                }
            }
        }
        FAIL() << "no tool " << text.toStdString();
    }
    static QAction* tool(ReportPreview& preview, const QString& text)
    {
        for (QToolBar* toolBar : preview.findChildren<QToolBar*>())
            for (QAction* action : toolBar->actions())
                if (action->text() == text)
                    return action;
        return nullptr;
    }
    // The preview's page box: the line edit among its tools that belongs to no combo box.
    static QLineEdit* pageBox(ReportPreview& preview)
    {
        for (QToolBar* toolBar : preview.findChildren<QToolBar*>())
            for (QLineEdit* edit : toolBar->findChildren<QLineEdit*>())
                if (!qobject_cast<QComboBox*>(edit->parentWidget()))
                    return edit;
        return nullptr;
    }
    static void clickOutline(ReportPreview& preview, int row)
    {
        QListWidget* list = preview.lstOutline;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }
    // The page shown, and what the page box, the page tools and the outline say of it.
    static void expectPageShown(ReportPreview& preview, int page, const char* after)
    {
        SCOPED_TRACE(after);
        const int last = preview.PreviewWidget()->pageCount();
        EXPECT_EQ(preview.PreviewWidget()->currentPage(), page);
        ASSERT_NE(pageBox(preview), nullptr);
        EXPECT_EQ(pageBox(preview)->text().toStdString(), std::to_string(page));
        for (const char* backward : {"First page", "Previous page"}) {
            ASSERT_NE(tool(preview, backward), nullptr);
            EXPECT_EQ(tool(preview, backward)->isEnabled(), page > 1) << backward;
        }
        for (const char* forward : {"Next page", "Last page"}) {
            ASSERT_NE(tool(preview, forward), nullptr);
            EXPECT_EQ(tool(preview, forward)->isEnabled(), page < last) << forward;
        }
        EXPECT_EQ(preview.lstOutline->currentRow(), page - 1);
    }

    TempHome home;
    Session session;
    FakeDialogService dialogs;
    QString savePath;
    QString openPath;
    std::unique_ptr<TcsToolsReport> form;
};

TEST_F(ReportPreviewTest, FindGoesToEveryHitAcrossThePagesAndRoundAgain)
{
    preview([&](ReportPreview& preview) {
        const PreparedReport& report = *form->Prepared();
        ASSERT_EQ(report.pages.size(), 4);
        ASSERT_EQ(pageOf(report, "/travel/Zephyr"), 1);
        ASSERT_EQ(pageOf(report, "ZEPHYR Air"), 3);
        ASSERT_EQ(pageOf(report, "https://zephyr.example.com/"), 4);
        QPrintPreviewWidget* pages = preview.PreviewWidget();
        clickToolbar(preview, "Fit page");
        EXPECT_FALSE(preview.pnlFind->isVisible());
        EXPECT_EQ(markedPixels(pages), 0);

        press(Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(preview.pnlFind->isVisible());
        ASSERT_EQ(focused(), preview.edtFind);
        QTest::keyClicks(focused(), "zephyr");

        // Enter and F3 go forward, Shift+F3 back, round from the last hit to the first and back.
        const FindStep steps[] = {
            {Qt::Key_Return, Qt::NoModifier, 1, "/travel/Zephyr"},
            {Qt::Key_F3, Qt::NoModifier, 3, "ZEPHYR Air"},
            {Qt::Key_F3, Qt::NoModifier, 4, "https://zephyr.example.com/"},
            {Qt::Key_F3, Qt::NoModifier, 1, "/travel/Zephyr"},
            {Qt::Key_F3, Qt::ShiftModifier, 4, "https://zephyr.example.com/"},
            {Qt::Key_F3, Qt::ShiftModifier, 3, "ZEPHYR Air"},
        };
        for (const auto& step : steps) {
            press(step.key, step.modifiers);
            EXPECT_EQ(pages->currentPage(), step.page) << step.text;
            ASSERT_TRUE(preview.MarkedSpot().has_value());
            EXPECT_EQ(preview.MarkedSpot()->text, step.text);
            EXPECT_EQ(preview.MarkedSpot()->page + 1, step.page);
            EXPECT_TRUE(preview.lblFindStatus->text().isEmpty());
        }
        // The hit is marked on the page shown.
        EXPECT_GT(markedPixels(pages), 100);

        // With the case to match, only the name in capitals is found.
        QTest::mouseClick(preview.chkMatchCase, Qt::LeftButton, {},
                          QPoint(5, preview.chkMatchCase->height() / 2));
        ASSERT_TRUE(preview.chkMatchCase->isChecked());
        preview.edtFind->setFocus();
        press(Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focused(), "ZEPHYR");
        press(Qt::Key_F3);
        press(Qt::Key_F3);
        EXPECT_EQ(pages->currentPage(), 3);
        EXPECT_EQ(preview.MarkedSpot()->text, "ZEPHYR Air");

        // Esc closes the box and takes the mark away; the preview stays.
        press(Qt::Key_Escape);
        EXPECT_FALSE(preview.pnlFind->isVisible());
        EXPECT_TRUE(preview.isVisible());
        EXPECT_FALSE(preview.MarkedSpot().has_value());
        EXPECT_EQ(markedPixels(pages), 0);
    });
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(ReportPreviewTest, AWordThatIsNotThereIsSaidInTheBox)
{
    preview([&](ReportPreview& preview) {
        QPrintPreviewWidget* pages = preview.PreviewWidget();
        clickToolbar(preview, "Next page");
        ASSERT_EQ(pages->currentPage(), 2);
        clickToolbar(preview, "Find");
        ASSERT_TRUE(preview.pnlFind->isVisible());
        QTest::keyClicks(focused(), "zephyrus");
        press(Qt::Key_Return);
        EXPECT_EQ(preview.lblFindStatus->text(), "Not found");
        EXPECT_FALSE(preview.MarkedSpot().has_value());
        EXPECT_EQ(pages->currentPage(), 2);
        press(Qt::Key_F3, Qt::ShiftModifier);
        EXPECT_EQ(preview.lblFindStatus->text(), "Not found");

        // A new text clears what was said about the last one, and is looked for from the top of the
        // page shown.
        press(Qt::Key_Backspace);
        EXPECT_TRUE(preview.lblFindStatus->text().isEmpty());
        press(Qt::Key_Backspace);
        press(Qt::Key_Return);
        EXPECT_EQ(preview.MarkedSpot()->text, "ZEPHYR Air");
    });
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// Qt's preview says nothing of a page it is sent to: its page box and page tools stayed where they
// were while the outline, the find box or the page box itself moved to another page.
TEST_F(ReportPreviewTest, ThePageBoxAndThePageToolsFollowTheOutlineAndTheFindBox)
{
    preview([&](ReportPreview& preview) {
        clickToolbar(preview, "Outline");
        ASSERT_TRUE(preview.pnlOutline->isVisible());
        ASSERT_EQ(preview.PreviewWidget()->pageCount(), 4);
        expectPageShown(preview, 1, "the start");
        clickOutline(preview, 3);
        expectPageShown(preview, 4, "a click on page 4 in the outline");
        clickOutline(preview, 1);
        expectPageShown(preview, 2, "a click on page 2 in the outline");

        press(Qt::Key_F, Qt::ControlModifier);
        ASSERT_EQ(focused(), preview.edtFind);
        QTest::keyClicks(focused(), "zephyr");
        // From the top of page 2 the hit on page 1 comes last.
        const FindStep steps[] = {
            {Qt::Key_Return, Qt::NoModifier, 3, "ZEPHYR Air"},
            {Qt::Key_F3, Qt::NoModifier, 4, "https://zephyr.example.com/"},
            {Qt::Key_F3, Qt::NoModifier, 1, "/travel/Zephyr"},
            {Qt::Key_F3, Qt::ShiftModifier, 4, "https://zephyr.example.com/"},
            {Qt::Key_Return, Qt::ShiftModifier, 3, "ZEPHYR Air"},
        };
        for (const auto& step : steps) {
            press(step.key, step.modifiers);
            ASSERT_TRUE(preview.MarkedSpot().has_value()) << step.text;
            EXPECT_EQ(preview.MarkedSpot()->text.toStdString(), step.text);
            expectPageShown(preview, step.page, step.text);
        }

        // The preview's own tools go on from there, and so does a page typed into its page box.
        clickToolbar(preview, "Next page");
        expectPageShown(preview, 4, "Next page");
        clickToolbar(preview, "First page");
        expectPageShown(preview, 1, "First page");
        QTest::mouseClick(pageBox(preview), Qt::LeftButton);
        ASSERT_EQ(focused(), pageBox(preview));
        press(Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(focused(), "3");
        press(Qt::Key_Return);
        expectPageShown(preview, 3, "3 typed into the page box");
    });
}

// Shift+Enter, when the search starts, goes back from the top of the page shown.
TEST_F(ReportPreviewTest, ASearchStartsFromTheTopOfThePageShownInBothDirections)
{
    const struct
    {
        int outlineRow;
        Qt::KeyboardModifiers modifiers;
        QString text;
    } cases[] = {
        {0, Qt::NoModifier, "/travel/Zephyr"},
        {0, Qt::ShiftModifier, "https://zephyr.example.com/"},
        {2, Qt::NoModifier, "ZEPHYR Air"},
        {2, Qt::ShiftModifier, "/travel/Zephyr"},
        {3, Qt::NoModifier, "https://zephyr.example.com/"},
        {3, Qt::ShiftModifier, "ZEPHYR Air"},
    };
    for (const auto& c : cases) {
        preview([&](ReportPreview& preview) {
            clickToolbar(preview, "Outline");
            clickOutline(preview, c.outlineRow);
            clickToolbar(preview, "Find");
            QTest::keyClicks(focused(), "zephyr");
            press(Qt::Key_Return, c.modifiers);
            ASSERT_TRUE(preview.MarkedSpot().has_value());
            EXPECT_EQ(preview.MarkedSpot()->text, c.text) << c.outlineRow << " " << int(c.modifiers);
        });
    }
}

TEST_F(ReportPreviewTest, OutlineListsThePagesFollowsThePageShownAndMovesToThePageClicked)
{
    preview([&](ReportPreview& preview) {
        QPrintPreviewWidget* pages = preview.PreviewWidget();
        ASSERT_NE(preview.pnlOutline, nullptr);
        EXPECT_FALSE(preview.pnlOutline->isVisible());
        clickToolbar(preview, "Outline");
        ASSERT_TRUE(preview.pnlOutline->isVisible());

        QListWidget* list = preview.lstOutline;
        QStringList captions;
        for (int i = 0; i < list->count(); ++i)
            captions.append(list->item(i)->text());
        // Each page names its first entry; the first page's title is no entry.
        const int page2 = pageOf(*form->Prepared(), "Entry 034");
        ASSERT_EQ(page2, 2);
        EXPECT_EQ(captions, QStringList({"Page 1: Entry 000", "Page 2: Entry 034", "Page 3: Entry 070",
                                         "Page 4: Entry 106"}));
        EXPECT_EQ(list->currentRow(), 0);

        // A click on a page goes there.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
        EXPECT_EQ(pages->currentPage(), 3);

        // The outline follows the page the preview's own tools go to.
        clickToolbar(preview, "Last page");
        EXPECT_EQ(pages->currentPage(), 4);
        EXPECT_EQ(list->currentRow(), 3);
        clickToolbar(preview, "First page");
        EXPECT_EQ(list->currentRow(), 0);

        clickToolbar(preview, "Outline");
        EXPECT_FALSE(preview.pnlOutline->isVisible());
    });
}

// What the preview shows of its page, fitted in its window.
QImage shownPage(ReportPreview& preview, int page)
{
    preview.PreviewWidget()->setCurrentPage(page);
    return preview.PreviewWidget()->grab().toImage();
}

TEST_F(ReportPreviewTest, ASavedReportOpensWithTheSamePagesTextsAndPictures)
{
    savePath = home.file("bookmarks.qvkr");
    std::optional<PreparedReport> saved;
    QList<QImage> pictures;
    preview([&](ReportPreview& preview) {
        clickToolbar(preview, "Fit page");
        for (int page = 1; page <= 4; ++page)
            pictures.append(shownPage(preview, page));
        // Pages of other texts are told apart.
        EXPECT_GT(differingShare(pictures[0], pictures[1]), 0.002);
        clickToolbar(preview, "Save");
        saved = preview.Report();
    });
    ASSERT_TRUE(QFile::exists(savePath));
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // The password list on A4 gives way to the list opened, on Letter.
    openPath = savePath;
    preview(
        [&](ReportPreview& preview) {
            clickToolbar(preview, "Fit page");
            ASSERT_EQ(preview.printer()->pageLayout().pageSize().id(), QPageSize::A4);
            ASSERT_EQ(preview.printer()->docName(), "Password List");
            clickToolbar(preview, "Last page");
            ASSERT_EQ(preview.PreviewWidget()->currentPage(), 4);
            clickToolbar(preview, "Open");
            EXPECT_EQ(preview.windowTitle(), "List of Bookmarks");
            ASSERT_EQ(preview.PreviewWidget()->pageCount(), 4);
            expectPageShown(preview, 1, "Open");
            // Printed, it goes to the printer under its own name.
            EXPECT_EQ(preview.printer()->docName(), "List of Bookmarks");
            EXPECT_EQ(ReportTextIndex(preview.Report()).Spots(), ReportTextIndex(*saved).Spots());
            // Shown on its own paper, as it was.
            EXPECT_EQ(preview.printer()->pageLayout().pageSize().id(), QPageSize::Letter);
            for (int page = 1; page <= 4; ++page)
                EXPECT_LT(differingShare(shownPage(preview, page), pictures[page - 1]), 0.002) << page;

            // Find and outline work on the report opened.
            EXPECT_EQ(preview.lstOutline->count(), 4);
            EXPECT_EQ(preview.lstOutline->item(2)->text(), "Page 3: Entry 070");
            clickToolbar(preview, "Find");
            QTest::keyClicks(focused(), "zephyr air");
            press(Qt::Key_Return);
            EXPECT_EQ(preview.PreviewWidget()->currentPage(), 3);
            EXPECT_EQ(preview.lstOutline->currentRow(), 2);
        },
        true);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// The cell of the report whose text is that text, or nothing.
const PreparedCell* cellOf(const PreparedReport& report, const QString& text)
{
    for (const PreparedPage& page : report.pages)
        for (const PreparedBand& band : page.bands)
            for (const PreparedCell& cell : band.cells)
                if (cell.text == text)
                    return &cell;
    return nullptr;
}

TEST_F(ReportPreviewTest, AnEntryFarTallerThanAPageIsSavedAsItsPagesShowItAndOpensAgain)
{
    // An address of some 1.2 million characters, a picture kept in the address: in the password
    // list's column it wraps into more lines than a page of A4 shows characters. The lines below the
    // paper are neither printed nor shown, and the saved report leaves them out.
    QByteArray picture(900'000, Qt::Uninitialized);
    for (qsizetype i = 0; i < picture.size(); ++i)
        picture[i] = char((i * 7919 + 13) % 251);
    caBlock tall = listEntry(120);
    tall.website = "data:image/png;base64," + QString::fromLatin1(picture.toBase64());
    session.AppendEntry(tall);
    savePath = home.file("tall.qvkr");
    std::optional<PreparedReport> saved;
    preview(
        [&](ReportPreview& preview) {
            clickToolbar(preview, "Save");
            saved = preview.Report();
        },
        true);
    ASSERT_TRUE(saved.has_value());
    const PreparedCell* written = cellOf(*saved, tall.website);
    ASSERT_NE(written, nullptr);
    const PageCapacity capacity(*saved);
    EXPECT_GT(written->lines.size(), capacity.MostCharacters());

    // The file holds the lines the pages draw, and not one beyond the paper.
    const ReportReadResult file = ReportFile::Read(savePath);
    ASSERT_TRUE(file.report.has_value()) << file.message.toStdString();
    EXPECT_EQ(LinesBeyondThePaper(*file.report), 0);

    // Opened in the preview of the other list, it takes that list's place and shows the pages saved.
    openPath = savePath;
    preview([&](ReportPreview& preview) {
        clickToolbar(preview, "Open");
        EXPECT_EQ(preview.windowTitle(), "Password List");
        EXPECT_EQ(preview.PreviewWidget()->pageCount(), saved->pages.size());
        EXPECT_EQ(LinesDrawn(preview.Report()), LinesDrawn(*saved));
        const PreparedCell* opened = cellOf(preview.Report(), tall.website);
        ASSERT_NE(opened, nullptr);
        EXPECT_LT(opened->lines.size(), capacity.MostLines());
        EXPECT_EQ(opened->lines, written->lines.mid(0, opened->lines.size()));
    });
    for (const auto& message : dialogs.messages)
        ADD_FAILURE() << message.line1.toStdString();
}

TEST_F(ReportPreviewTest, SaveAsksBeforeReplacingAndWritesThePasswordListForTheUserAlone)
{
    savePath = home.file("passwords.qvkr");
    QFile existing(savePath);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    existing.close();
    dialogs.answers = {2, 1};
    preview(
        [&](ReportPreview& preview) {
            clickToolbar(preview, "Save"); // No keeps the file
            EXPECT_EQ(QFile(savePath).size(), 7);
            clickToolbar(preview, "Save"); // Yes replaces it
        },
        true);
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_TRUE(dialogs.messages[1].question);
    EXPECT_TRUE(dialogs.messages[1].line1.contains("already exists"));
    struct stat info = {};
    ASSERT_EQ(stat(QFile::encodeName(savePath).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    const ReportReadResult read = ReportFile::Read(savePath);
    ASSERT_TRUE(read.report.has_value()) << read.message.toStdString();
    EXPECT_EQ(read.report->title, "Password List");
}

TEST_F(ReportPreviewTest, ADamagedFileIsRefusedAndTheReportShownStays)
{
    savePath = home.file("bookmarks.qvkr");
    preview([&](ReportPreview& preview) { clickToolbar(preview, "Save"); });
    QFile file(savePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();
    const QString truncated = home.file("truncated.qvkr");
    const QString foreign = home.file("foreign.qvkr");
    const QString bomb = home.file("bomb.qvkr");
    // Sixty lines down a page of A4 that hold one character more than it can show.
    const QString crowded = home.file("crowded.qvkr");
    const qint64 characters = PageCapacity(QPageSize::A4, CraftedReportBody::Margin).MostCharacters();
    CraftedReportBody crowdedBody;
    crowdedBody.Count(1).Count(1).Number(0).Number(30).Count(1).CellOfLines(
        4, 60, QString(characters / 60 + 1, QChar('i')));
    for (const auto& [path, bytes] :
         {std::pair{truncated, good.left(good.size() - 100)},
          std::pair{foreign, QByteArray("List of Bookmarks;Date/Time\r\n")},
          std::pair{bomb, PageBombFile(16'777'216)}, std::pair{crowded, crowdedBody.File()}}) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    const QString pipe = home.file("pipe.qvkr");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString zero = home.file("zero.qvkr");
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(zero).constData()), 0);

    const struct
    {
        QString path;
        // What the message says, in part.
        const char* says;
    } refused[] = {
        {truncated, "damaged or incomplete"},
        {foreign, "not a report saved by Quillaby"},
        {home.file("missing.qvkr"), "could not be opened"},
        // 16,777,216 pages in 65 KB: refused before a page is made.
        {bomb, "The report file declares 16,777,216 pages; Quillaby opens reports of up to 50,000 pages."},
        // Neither waited on nor read.
        {pipe, "could not be opened: it is a named pipe, not a file"},
        {zero, "could not be opened: it is a device, not a file"},
        {crowded, "Page 1 of the report file holds more text than a page of A4 can show ("},
    };

    preview(
        [&](ReportPreview& preview) {
            const QVector<ReportTextSpot> shown = ReportTextIndex(preview.Report()).Spots();
            const int pages = preview.PreviewWidget()->pageCount();
            for (const auto& c : refused) {
                openPath = c.path;
                clickToolbar(preview, "Open");
                EXPECT_EQ(preview.windowTitle(), "Password List");
                EXPECT_EQ(preview.PreviewWidget()->pageCount(), pages);
                EXPECT_EQ(ReportTextIndex(preview.Report()).Spots(), shown);
                EXPECT_EQ(preview.lstOutline->count(), pages);
                EXPECT_EQ(preview.printer()->pageLayout().pageSize().id(), QPageSize::A4);
            }
        },
        true);
    ASSERT_EQ(dialogs.messages.size(), std::size(refused));
    for (size_t i = 0; i < std::size(refused); ++i) {
        EXPECT_FALSE(dialogs.messages[i].question) << refused[i].says;
        EXPECT_TRUE(dialogs.messages[i].line1.contains(QString::fromUtf8(refused[i].says)))
            << dialogs.messages[i].line1.toStdString();
    }
}

TEST_F(ReportPreviewTest, ThePreviewAnswersWhileASavedReportIsRead)
{
    savePath = home.file("bookmarks.qvkr");
    preview([&](ReportPreview& preview) { clickToolbar(preview, "Save"); });
    openPath = savePath;
    // What happened, in order: the reading side and the user's side of the window.
    QStringList happened;
    preview(
        [&](ReportPreview& preview) {
            QSemaphore userDone;
            preview.ReadReportFile = [&](const QString& path) {
                // Beside the window, the file waits until the user has done something there.
                if (QThread::currentThread() == preview.thread())
                    happened << "read on the window's thread";
                else
                    userDone.acquire();
                happened << "read";
                return ReportFile::Read(path);
            };
            QTimer::singleShot(0, &preview, [&] {
                clickToolbar(preview, "Outline");
                happened << (preview.pnlOutline->isVisible() ? "outline shown" : "outline not shown");
                happened << (preview.actOpen->isEnabled() ? "Open offered" : "Open not offered");
                userDone.release();
            });
            clickToolbar(preview, "Open");
            happened << "shown: " + preview.windowTitle();
            EXPECT_TRUE(preview.actOpen->isEnabled());
            expectPageShown(preview, 1, "Open");
        },
        true);
    EXPECT_EQ(happened.join(" | ").toStdString(),
              "outline shown | Open not offered | read | shown: List of Bookmarks");
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

} // namespace
