// The "Report" dialog driven through its buttons: the preview of each report with its exports
// (asking before replacing a file), printing to a printer the user chose, and a data file that
// cannot be read, which shows the error and prints nothing.
#include "ReportFixtures.h"
#include "support/FakeDialogService.h"
#include "support/QtPrinters.h"
#include "support/TestApplication.h"
#include "toolkit/TvaButton.h"
#include "tools/reports/TcsToolsReport.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPrinter>
#include <QStyleOptionToolButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace testsupport;
using namespace reportfixtures;

namespace {

// Each test gets its own fixture: a fresh TempHome, a Session whose data file the constructor
// fills with SampleEntries(), and a FakeDialogService whose recorded messages the tests inspect.
// open() builds the form over that session. The ChooseExportFile hook installed there reads
// exportPath and appends to chosenFormats, so a test can change the path between exports and check
// how often, and for which kind of file, a path was asked.
class ReportDialogTest : public ::testing::Test
{
protected:
    // TestApplication() runs before the data file is opened and before any form is built.
    ReportDialogTest()
    {
        TestApplication();
        // Every test starts from a data file that holds the sample entries.
        OpenWithEntries(session, home, SampleEntries());
    }

    // Builds the dialog with two hooks replaced. The first fixes the clock, so the report header's
    // date never depends on when the test runs. The second makes the file choice return exportPath
    // without a dialog. The form is shown and made active so that mouse clicks and key presses
    // reach it. The caller owns the form, which is destroyed when the test ends.
    std::unique_ptr<TcsToolsReport> open()
    {
        auto form = std::make_unique<TcsToolsReport>(session);
        form->Now = [] { return QDateTime(QDate(2026, 12, 13), QTime(10, 11, 12)); };
        // Each call records the requested format, in order, and returns exportPath as it stands at
        // that moment.
        form->ChooseExportFile = [this](QWidget*, const PreparedReport&, ReportFileFormat format) {
            chosenFormats.append(format);
            return exportPath;
        };
        form->show();
        // Makes the form the active window, so the keyboard events sent to popup menus are
        // delivered.
        QApplication::setActiveWindow(form.get());
        return form;
    }

    // A plain left click at the button's centre; for the Export button this is the main part, not
    // the menu arrow.
    static void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Takes the item at the row given, with the keyboard, from the menu that pops up next.
    static void chooseFromMenu(int row)
    {
        // The key presses are queued with a zero timer because the menu is opened by a click that
        // does not return while the menu is shown; the timer then fires inside that menu's event
        // loop. It must therefore be queued before that click. Down is pressed row + 1 times
        // before Return; for example, row 2 gives three presses.
        QTimer::singleShot(0, [row] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // This ASSERT only leaves the lambda: if no menu has popped up, no key is pressed.
            ASSERT_NE(menu, nullptr);
            for (int i = 0; i <= row; ++i)
                QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
    }

    // Opens the Export menu by the arrow beside the button and takes its item at the row given.
    static void exportWithMenu(ReportPreview& preview, int row)
    {
        // Finds the style's rectangle for the separate arrow of a menu-button tool button. A click
        // there opens the Export menu, whereas a click on the main part exports at once.
        QToolButton* button = preview.btnExport;
        QStyleOptionToolButton option;
        option.initFrom(button);
        option.features = QStyleOptionToolButton::MenuButtonPopup | QStyleOptionToolButton::HasMenu;
        option.subControls = QStyle::SC_ToolButton | QStyle::SC_ToolButtonMenu;
        const QRect arrow = button->style()->subControlRect(QStyle::CC_ToolButton, &option,
                                                            QStyle::SC_ToolButtonMenu, button);
        // An empty rectangle means the style draws no separate arrow, so the click below could not
        // open the menu.
        ASSERT_FALSE(arrow.isEmpty());
        // Queued before the click, because the click blocks while the menu is open.
        chooseFromMenu(row);
        QTest::mouseClick(button, Qt::LeftButton, {}, arrow.center());
    }

    // Opening with WriteOnly truncates the data file, and the new bytes are flushed when the QFile
    // closes at the end of the scope.
    void damageDataFile()
    {
        QFile file(home.file("data.qvkx"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is no data file");
    }

    // home is declared before session, so it is built first and destroyed last.
    TempHome home;
    Session session;
    FakeDialogService dialogs;
    // Read by the ChooseExportFile hook at the time of each export, not when the form is opened.
    QString exportPath;
    QList<ReportFileFormat> chosenFormats;
};

TEST_F(ReportDialogTest, ShowsBothReportsPagesWithTheirTexts)
{
    auto form = open();
    EXPECT_EQ(form->windowTitle(), "Report");
    EXPECT_EQ(form->main->currentIndex(), 0);
    // The tab texts are compared exactly, padding spaces included.
    EXPECT_EQ(form->main->tabText(0), "  Report  ");
    EXPECT_EQ(form->main->tabText(1), "  Password Report");
    EXPECT_EQ(form->lblURL->text(), "URL Report");
    EXPECT_EQ(form->lblPassword->text(), "Password Report");
    EXPECT_EQ(form->btnPrintPreview->text(), "Print Preview");
    EXPECT_EQ(form->btnPrintB->text(), "Print");
    EXPECT_EQ(form->btnClose->toolTip(), "Close this dialog box");
}

TEST_F(ReportDialogTest, PreviewShowsThePreparedReportAndExportsItAskingBeforeReplacing)
{
    auto form = open();
    // Set after open(); the hook reads the new value when the export asks for a path.
    exportPath = home.file("exported.csv");
    QFile existing(exportPath);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    // Seven bytes, which lets the size check below show that the first export left the file alone.
    existing.write("keep me");
    existing.close();
    // One answer for each of the two replace questions, used in turn.
    dialogs.answers = {2, 1};

    int previews = 0;
    // The exports run inside the hook while the preview is open, and the hook closes the preview
    // itself.
    form->PreviewShown = [&](ReportPreview& preview) {
        ++previews;
        EXPECT_EQ(preview.windowTitle(), "List of Bookmarks");
        // Among the preview's own tools.
        EXPECT_NE(qobject_cast<QToolBar*>(preview.btnExport->parentWidget()), nullptr);
        exportWithMenu(preview, 1); // CSV; the answer No keeps the file
        // 7 is the length of "keep me": the first answer kept the old file.
        EXPECT_EQ(QFile(exportPath).size(), 7);
        exportWithMenu(preview, 1); // CSV again; Yes replaces it
        preview.close();
    };
    click(form->btnPrintPreview);
    ASSERT_EQ(previews, 1);
    // Two messages, one replace question for each export, because the file existed both times.
    ASSERT_EQ(dialogs.messages.size(), 2);
    EXPECT_TRUE(dialogs.messages[0].question);
    EXPECT_TRUE(dialogs.messages[0].line1.contains("already exists"));
    // The path was asked for on both exports, each time for CSV (menu row 1).
    EXPECT_EQ(chosenFormats, QList<ReportFileFormat>({ReportFileFormat::Csv, ReportFileFormat::Csv}));
    QFile written(exportPath);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray csv = written.readAll();
    // The CSV separates fields with semicolons, quotes a field that contains one, and ends its
    // lines with CR LF.
    EXPECT_TRUE(csv.startsWith("List of Bookmarks;Date/Time: ")) << csv.constData();
    EXPECT_TRUE(csv.contains("\"Bank; Main\";/home/user/Bank;https://bank.example.com/login\r\n"))
        << csv.constData();

    // A second run starts again from the first entry.
    form->PreviewShown = [&](ReportPreview& preview) {
        ++previews;
        preview.close();
    };
    click(form->btnPrintPreview);
    EXPECT_EQ(previews, 2);
    ASSERT_TRUE(form->Prepared().has_value());
    // Prepared() holds the report of the latest preview.
    EXPECT_EQ(form->Prepared()->pages[0].bands.size(), 4);
}

TEST_F(ReportDialogTest, ExportButtonWritesTheKindOfFileChosenLastWithoutAskingForItAgain)
{
    auto form = open();
    exportPath = home.file("report.txt");
    // A missing file reads as empty, which makes the removal below visible to the next check.
    auto readExport = [this] {
        QFile file(exportPath);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The text file's columns, not the comma-separated file's fields.
    auto isTextFile = [](const QByteArray& bytes) { return bytes.contains("\r\nBank; Main      "); };
    form->PreviewShown = [&](ReportPreview& preview) {
        // Nothing chosen yet: the button asks for the kind of file.
        chooseFromMenu(2);
        click(preview.btnExport);
        EXPECT_EQ(chosenFormats, QList<ReportFileFormat>({ReportFileFormat::Text}));
        EXPECT_TRUE(isTextFile(readExport())) << readExport().constData();
        // Removed, so that the next check proves the second click wrote the file again.
        QFile::remove(exportPath);
        // Now it writes a text file at once; only where is asked.
        click(preview.btnExport);
        // No popup is left open, which means the second click did not ask for the kind of file.
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        // The path is still asked on every export, so the count grows to 2.
        EXPECT_EQ(chosenFormats.size(), 2);
        EXPECT_TRUE(isTextFile(readExport())) << readExport().constData();
        preview.close();
    };
    click(form->btnPrintPreview);

    // The next preview remembers it; a kind chosen from the menu there is what it writes next.
    exportPath = home.file("passwords.txt");
    // The password page has its own preview button, btnPrintPreviewA.
    form->main->setCurrentWidget(form->tsPass);
    form->PreviewShown = [&](ReportPreview& preview) {
        // With no menu, the click writes Text, the kind remembered from the earlier preview; this
        // is the third Text in chosenFormats.
        click(preview.btnExport);
        EXPECT_TRUE(readExport().startsWith("Password List  ")) << readExport().constData();
        exportPath = home.file("passwords.html");
        // Row 3 is HTML; both this export and the plain click after it ask for HTML.
        exportWithMenu(preview, 3);
        exportPath = home.file("again.html");
        click(preview.btnExport);
        EXPECT_TRUE(readExport().startsWith("<!DOCTYPE html>")) << readExport().constData();
        preview.close();
    };
    click(form->btnPrintPreviewA);
    EXPECT_EQ(chosenFormats,
              QList<ReportFileFormat>({ReportFileFormat::Text, ReportFileFormat::Text, ReportFileFormat::Text,
                                       ReportFileFormat::Html, ReportFileFormat::Html}));
    // Every export went to a new or removed path, so no replace question was asked.
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(ReportDialogTest, PasswordPreviewExportsAPdfForTheUserAlone)
{
    auto form = open();
    exportPath = home.file("passwords.pdf");
    form->main->setCurrentWidget(form->tsPass);
    form->PreviewShown = [&](ReportPreview& preview) {
        EXPECT_EQ(preview.windowTitle(), "Password List");
        // Row 0 of the Export menu is PDF.
        exportWithMenu(preview, 0);
        preview.close();
    };
    click(form->btnPrintPreviewA);
    ASSERT_TRUE(QFile::exists(exportPath));
    // Neither the group nor others may read the exported password PDF.
    EXPECT_EQ(QFile::permissions(exportPath) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    const QString text = PdfText(exportPath);
    EXPECT_TRUE(text.contains("Password List")) << text.toStdString();
    EXPECT_TRUE(text.contains("passwd=S3cret!")) << text.toStdString();
}

TEST_F(ReportDialogTest, PrintPrintsThePreparedPagesOnTheChosenPrinter)
{
    auto form = open();
    const QString output = home.file("printed.pdf");
    int asked = 0;
    form->AskPrinter = [&](QPrinter& printer, QWidget*) {
        ++asked;
        // The URL report's printer starts on Letter paper before the user's choice.
        EXPECT_EQ(printer.pageLayout().pageSize().id(), QPageSize::Letter);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(output);
        return true;
    };
    // btnPrint prints the URL report; btnPrintB prints the password list.
    click(form->btnPrint);
    EXPECT_EQ(asked, 1);
    const QString text = PdfText(output);
    EXPECT_TRUE(text.contains("List of Bookmarks")) << text.toStdString();
    EXPECT_TRUE(text.contains("https://bank.example.com/login")) << text.toStdString();

    // A printer dialog left with Cancel prints nothing.
    QFile::remove(output);
    // Returning false stands for leaving the printer dialog with Cancel.
    form->AskPrinter = [](QPrinter&, QWidget*) { return false; };
    click(form->btnPrintB);
    EXPECT_FALSE(QFile::exists(output));
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

// The Password List printed into a PDF file holds every password: the file is the user's alone,
// whether it is new or was there, readable by others, before. The URL report keeps the mode the
// printer gives.
TEST_F(ReportDialogTest, PrintingThePasswordListIntoAPdfFileMakesItTheUsersAlone)
{
    // name labels the trace, passwords selects the password list's button, existing pre-creates
    // the file with mode 0644, and expected is the mode required afterwards.
    struct Case
    {
        const char* name;
        bool passwords;
        bool existing;
        mode_t expected;
    };
    // With umask 022, a file created normally gets 0644, which makes the URL report's expected
    // mode fixed. The previous mask is restored at the end.
    const mode_t mask = ::umask(022);
    const Case cases[] = {
        {"a new file", true, false, 0600},
        {"a file that was there", true, true, 0600},
        {"the URL report", false, false, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = open();
        // The case's index in the array gives each case its own file name: printed-0.pdf,
        // printed-1.pdf, printed-2.pdf.
        const QString output = home.file(QStringLiteral("printed-%1.pdf").arg(&c - cases));
        if (c.existing) {
            QFile old(output);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("an older document");
            old.close();
            // The earlier file is made readable by group and others, so the check shows that
            // printing took those rights away.
            ASSERT_EQ(::chmod(QFile::encodeName(output).constData(), 0644), 0);
        }
        form->AskPrinter = [&](QPrinter& printer, QWidget*) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(output);
            return true;
        };
        click(c.passwords ? form->btnPrintB : form->btnPrint);
        struct stat status = {};
        ASSERT_EQ(::stat(QFile::encodeName(output).constData(), &status), 0);
        // 07777 keeps the permission and special bits; on failure the mode is printed in octal.
        EXPECT_EQ(status.st_mode & 07777, c.expected) << std::oct << (status.st_mode & 07777);
        const QString text = PdfText(output);
        EXPECT_TRUE(text.contains(c.passwords ? "passwd=S3cret!" : "List of Bookmarks"))
            << text.toStdString();
        EXPECT_TRUE(dialogs.messages.isEmpty());
    }
    ::umask(mask);
}

// A file that cannot be made the user's alone is not printed into.
TEST_F(ReportDialogTest, APasswordListThatCannotBeMadePrivateIsNotPrinted)
{
    auto form = open();
    // The folder does not exist, so the output file cannot be created and its mode cannot be set.
    const QString output = home.file("missing-folder/printed.pdf");
    form->AskPrinter = [&](QPrinter& printer, QWidget*) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(output);
        return true;
    };
    click(form->btnPrintB);
    EXPECT_FALSE(QFile::exists(output));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].line1, "Error when printing");
    // The error message names the file that could not be printed into.
    EXPECT_TRUE(dialogs.messages[0].line2.contains("printed.pdf")) << dialogs.messages[0].line2.toStdString();
}

TEST_F(ReportDialogTest, UnreadableDataFileShowsTheErrorAndNeitherPrintsNorPreviews)
{
    auto form = open();
    damageDataFile();
    int asked = 0;
    int previews = 0;
    // The hook counts every call, so asked staying 0 proves the printer was never asked for.
    form->AskPrinter = [&](QPrinter&, QWidget*) { return ++asked > 0; };
    form->PreviewShown = [&](ReportPreview& preview) {
        ++previews;
        preview.close();
    };
    // Three attempts: print and preview of the URL report, then print of the password list. Each
    // one gives its own error.
    click(form->btnPrint);
    click(form->btnPrintPreview);
    form->main->setCurrentWidget(form->tsPass);
    click(form->btnPrintB);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(previews, 0);
    ASSERT_EQ(dialogs.messages.size(), 3);
    for (const auto& message : dialogs.messages)
        EXPECT_EQ(message.line1, "Error when printing");
    // A failed run leaves no prepared report behind.
    EXPECT_FALSE(form->Prepared().has_value());
}

} // namespace
