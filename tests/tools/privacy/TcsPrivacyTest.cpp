// The privacy dialog as the user works it: pages filled when chosen, counts, clearing buttons and
// exports, over Netscape's files and the desktop's recent documents in a scratch home.
#include "PrivacyDialogDriver.h"
#include "platform/SpecialFolders.h"
#include "support/FakeDialogService.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace testsupport;
using namespace privacytest;

namespace {

// The fixture folder is taken from the source tree through the QUILLABY_SOURCE_DIR definition, so
// the copies made below start from the checked-in cookies.txt and history.dat.
const QString Fixtures = QStringLiteral(QUILLABY_SOURCE_DIR "/tests/tools/privacy/fixtures");

// Creates any missing parent folders first, then replaces the file's contents. Returns true only
// when the open succeeds and every byte is written, so a short write fails the EXPECT or ASSERT
// around the call.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class TcsPrivacyTest : public ::testing::Test
{
protected:
    // Each test gets its own scratch home holding a Netscape profile and a desktop
    // recent-documents list. The EXPECTs report a failed step but let the rest of the setup go on.
    TcsPrivacyTest()
    {
        TestApplication();
        // This folder must match the relative Path line written into profiles.ini below, so the
        // dialog finds the profile through that file.
        profile = NetscapeProfileRoot(home.path()) + "/Profiles/abc.default";
        EXPECT_TRUE(writeFile(NetscapeProfileRoot(home.path()) + "/profiles.ini",
                              "[General]\nStartWithLastProfile=1\n\n[Profile0]\nName=default\nIsRelative=1\n"
                              "Path=Profiles/abc.default\n"));
        EXPECT_TRUE(QDir().mkpath(profile));
        EXPECT_TRUE(QFile::copy(Fixtures + "/cookies.txt", profile + "/cookies.txt"));
        EXPECT_TRUE(QFile::copy(Fixtures + "/history.dat", profile + "/history.dat"));
        // QFile::copy carries the fixture's permissions over, so the copies are made
        // owner-writable here. Otherwise, when the checked-in files are read-only, the clearing
        // buttons could not rewrite cookies.txt or delete history.dat.
        for (const char* name : {"/cookies.txt", "/history.dat"})
            QFile::setPermissions(profile + name, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The two bookmarks become the two rows of the recent page. The comma in a,b.txt shows in
        // the export that paths are written without quoting.
        recentFile = SpecialFolderPath(SpecialFolder::Recent) + "/recently-used.xbel";
        EXPECT_TRUE(writeFile(recentFile,
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\">\n"
                              "<bookmark href=\"file:///home/u/a,b.txt\"/>\n"
                              "<bookmark href=\"file:///home/u/notes.odt\"/>\n</xbel>\n"));
    }

    // The zone is fixed so history times read the same on any machine; for example, the second
    // history row shows 08/29/2008 09:53:20.
    PrivacySources sources() const
    {
        PrivacySources sources = ProgramPrivacySources(nullptr, home.file("browser-profile"));
        sources.zone = QTimeZone("Europe/Berlin");
        return sources;
    }

    TempHome home;
    FakeDialogService dialogs;
    QString profile;
    QString recentFile;
};

TEST_F(TcsPrivacyTest, OpensOnTheCookiesAndFillsEachPageWhenChosen)
{
    TcsPrivacy form(sources());
    form.show();
    // Only the cookie page is filled when the dialog shows. The history and recent labels stay
    // empty until their pages are chosen.
    EXPECT_EQ(form.main->currentIndex(), 0);
    EXPECT_EQ(form.main->tabText(2), "  Temporary Cache  ");
    // A cookie line with an empty domain still yields a row, the fourth here, and it counts toward
    // the five.
    EXPECT_EQ(column(form.grCookiesGrid, 0),
              (QStringList{"www.example.org", ".shop.example", ".news.example", "", "short.example"}));
    EXPECT_EQ(form.grCookiesGrid->item(0, 2)->text(), "Netscape navigator");
    EXPECT_EQ(form.lblC1->text(), "Cookies count: 5");
    EXPECT_EQ(form.lblHisA->text(), "");
    EXPECT_EQ(form.lblRecentA->text(), "");

    showPage(form, 1);
    EXPECT_EQ(form.lblHisA->text(), "History count: 4");
    EXPECT_EQ(column(form.grHistoryGrid, 3), (QStringList{"7", "1", "2", "1"}));
    EXPECT_EQ(form.grHistoryGrid->item(1, 2)->text(), "08/29/2008 09:53:20");

    showPage(form, 2);
    // The scratch home holds no cache files, so the count is 0, but choosing the page still fills
    // its label.
    EXPECT_EQ(form.lblTempA->text(), "Temporary Browser Files count: 0");
    showPage(form, 3);
    EXPECT_EQ(column(form.grRec, 0), (QStringList{"/home/u/a,b.txt", "/home/u/notes.odt"}));
    EXPECT_EQ(form.lblRecentA->text(), "Recent document count: 2");
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(TcsPrivacyTest, ItsCaptionsNameTheProgramsOwnBrowserAndNoOther)
{
    TcsPrivacy form(sources());
    form.show();
    // The object names still say IE, but the captions must name the browser generically. The CRLF
    // in each caption puts its text on two lines.
    const QList<std::pair<TvaButton*, QString>> buttons{{form.btnClearIECookie, "Clear \r\nBrowser Cookies"},
                                                        {form.btnClearIEHistory, "Clear \r\nBrowser History"},
                                                        {form.btnClearNSCookie, "Clear \r\nNetscape Cookies"},
                                                        {form.btnClearNS, "Clear \r\nNetscape History"}};
    for (const auto& [button, caption] : buttons)
        EXPECT_EQ(button->text(), caption) << button->objectName().toStdString();

    QStringList shown;
    // Each page is shown before it is scanned, so labels and grids filled only on choosing are
    // part of what is checked.
    for (int page = 0; page < form.main->count(); ++page) {
        showPage(form, page);
        shown << form.main->tabText(page);
        for (const QAbstractButton* button : form.main->widget(page)->findChildren<QAbstractButton*>())
            shown << button->text();
        for (const QLabel* label : form.main->widget(page)->findChildren<QLabel*>())
            shown << label->text();
        for (const QTableWidget* grid : form.main->widget(page)->findChildren<QTableWidget*>()) {
            for (int c = 0; c < grid->columnCount(); ++c)
                shown << grid->horizontalHeaderItem(c)->text();
        }
    }
    EXPECT_TRUE(shown.contains("Temporary Browser Files count: 0"));
    // The \b anchors keep IE to a whole word, so those capitals inside a longer word such as BRIEF
    // do not match.
    const QRegularExpression otherProgram(QStringLiteral("\\bIE\\b|Internet Explorer|Outlook"));
    for (const QString& text : shown)
        EXPECT_FALSE(text.contains(otherProgram)) << text.toStdString();
}

TEST_F(TcsPrivacyTest, TheNetscapeButtonsClearTheCookieLinesAndTheHistoryFile)
{
    TcsPrivacy form(sources());
    form.show();
    // Nothing selected: "Clear Selected Cookie" changes nothing.
    click(form.btnClearCookie);
    EXPECT_EQ(form.grCookiesGrid->rowCount(), 5);

    // Clearing keeps cookies.txt as a file holding just its header line, while clearing history
    // below deletes history.dat outright.
    click(form.btnClearNSCookie);
    EXPECT_EQ(form.grCookiesGrid->rowCount(), 0);
    EXPECT_EQ(form.lblC1->text(), "Cookies count: 0");
    EXPECT_TRUE(readAll(profile + "/cookies.txt").startsWith("# Netscape HTTP Cookie File\r\n"));

    showPage(form, 1);
    click(form.btnClearNS);
    EXPECT_FALSE(QFile::exists(profile + "/history.dat"));
    EXPECT_EQ(form.lblHisA->text(), "History count: 0");
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(TcsPrivacyTest, AHistoryFileThatIsNotMorkShowsErrorAndNoRows)
{
    // This replaces the copied history.dat before the dialog is built, so the history page reads
    // this text when it is first shown.
    ASSERT_TRUE(writeFile(profile + "/history.dat", "not a history file\nsecond line\n"));
    TcsPrivacy form(sources());
    form.show();
    showPage(form, 1);
    EXPECT_EQ(form.grHistoryGrid->rowCount(), 0);
    // The error comes only once the history page is filled, as a single message and with no rows.
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages.at(0).line1, "Error");
}

TEST_F(TcsPrivacyTest, AnExportGoesWhereTheUserChoosesAndReplacesAFileOnlyWhenAllowed)
{
    TcsPrivacy form(sources());
    form.show();
    showPage(form, 3);
    QStringList suggested;
    const QString target = home.file("chosen/recent list.csv");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
    // The stub records the default path the dialog offers and answers with a folder whose name has
    // a space.
    form.ChooseFileName = [&](const QString& path) {
        suggested << path;
        return target;
    };
    click(form.btnExportRecent);
    EXPECT_EQ(suggested, QStringList{SpecialFolderPath(SpecialFolder::Documents) + "/Recent.csv"});
    // The export layout is a count line, a blank line, a title, a blank line, then one path per
    // line, each ending in CRLF.
    const QByteArray expected = "Number of counts: 2\r\n\r\nRecent Files List\r\n\r\n/home/u/a,b.txt\r\n"
                                "/home/u/notes.odt\r\n";
    EXPECT_EQ(readAll(target), expected);
    EXPECT_TRUE(dialogs.messages.isEmpty());

    // The file exists now: replacing it is asked first.
    click(form.btnClearRecent);
    EXPECT_EQ(form.lblRecentA->text(), "Recent document count: 0");
    // The fake dialog hands out queued answers in order: 2 leaves the existing file as it was, and
    // 1 replaces it.
    dialogs.answers = {2};
    click(form.btnExportRecent);
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(dialogs.messages.at(0).question);
    EXPECT_EQ(dialogs.messages.at(0).line1,
              "The file &quot;" + target + "&quot; already exists. Do you want to replace it?");
    EXPECT_EQ(readAll(target), expected);
    dialogs.answers = {1};
    click(form.btnExportRecent);
    EXPECT_EQ(readAll(target), "Number of counts: 0\r\n\r\nRecent Files List\r\n\r\n");

    // Cancelling the choice writes nothing.
    form.ChooseFileName = [](const QString&) { return QString(); };
    // With an empty choice, the cookie export must write neither the default Documents file nor a
    // cookies.csv in the working folder.
    showPage(form, 0);
    click(form.btExp);
    EXPECT_FALSE(QFile::exists(SpecialFolderPath(SpecialFolder::Documents) + "/cookies.csv"));
    EXPECT_FALSE(QFile::exists("cookies.csv"));
}

} // namespace
