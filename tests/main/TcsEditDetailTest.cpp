/*
 * Tests of the entry editor that need no network. The fixture gives each test a store in a
 * temporary home holding one entry named "Stored", and a fake history source that records the
 * flags it is called with. Each test builds a TcsEditDetail, loads a caBlock with LoadRecord, and
 * drives it through its button slots, its swappable pickers and simulated keys. Results are read
 * from the widgets, from a record filled by SaveRecord, and from the first lines of the messages
 * caught by FakeDialogService. The EditEntry tests run the dialog modally, act on it from a
 * zero-delay timer and must close it there so that the modal loop returns.
 */
#include "main/editor/TcsEditDetail.h"

#include "main/editor/EditDetailRules.h"
#include "main/editor/LogonFieldGrid.h"
#include "store/EntryStore.h"
#include "store/NoteRtf.h"
#include "support/FakeDialogService.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "toolkit/TvaButton.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSlider>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace testsupport;

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The address list the fake history source hands back: two addresses, each ended by CRLF. The
// history test expects exactly these two items in the site box, so the empty piece after the last
// CRLF never becomes an item.
const QString HistoryList = QStringLiteral("https://alpha.example/\r\nhttps://beta.example/\r\n");

// Builds a note in the stored format by running plain text through SaveNoteRTF, so loaded records
// carry their notes as the store would.
QByteArray note(const QString& text)
{
    QTextDocument document;
    document.setPlainText(text);
    QByteArray bytes;
    SaveNoteRTF(document, bytes);
    return bytes;
}

// Reverse of note: LoadNoteRTF into a document, then plain text, so notes are compared by content
// and not by their bytes.
QString noteText(const QByteArray& bytes)
{
    QTextDocument document;
    LoadNoteRTF(bytes, document);
    return document.toPlainText();
}

// A stored-looking entry whose every field differs from the defaults and from each other.
caBlock fullRecord()
{
    caBlock rec;
    rec.id = 7;
    rec.NodeIndex = 3;
    rec.name = "Bank of Examples";
    rec.Spare = "spare text";
    rec.website = "https://bank.example/login";
    rec.websiteF = "https://bank.example/";
    rec.pass = "user=bob|pass=s3cret|";
    rec.folder = "/opt/bank/";
    rec.args = "--fast";
    rec.Browser = "Opera";
    rec.keywords = "Finance , Money";
    rec.Window = "MAXIMIZED";
    rec.comment = note("The comment");
    rec.Author = note("The author");
    rec.summary1 = note("The description");
    rec.summary2 = note("The summary");
    // Page 3 is a valid tab index, so the round-trip test expects the form to open on the Ratings
    // page.
    rec.page = 3;
    rec.iRating = 7;
    rec.iImportant = 4;
    rec.Count = 42;
    rec.dtCreated = QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6));
    rec.dtModif = QDateTime(QDate(2002, 3, 4), QTime(5, 6, 7));
    rec.dtUpdat = QDateTime(QDate(2003, 4, 5), QTime(6, 7, 8));
    rec.dtHttp = QDateTime(QDate(2004, 5, 6), QTime(7, 8, 9));
    rec.dtLastV = QDateTime(QDate(2005, 6, 7), QTime(8, 9, 10));
    rec.dtPing = QDateTime(QDate(2006, 7, 8), QTime(9, 10, 11));
    rec.Specific = true;
    return rec;
}

// Records the flags of the last history query and how often the source was called.
struct HistoryCall
{
    bool wantNewest = false;
    bool wantNewest2 = false;
    int calls = 0;
};

class TcsEditDetailTest : public ::testing::Test
{
protected:
    TcsEditDetailTest()
    {
        TestApplication();
        store.SetDataFile(home.file("links.qvkx"));
        // The stored entry is matched by the duplicate test through its site.
        appendEntry("Stored", "https://stored.example/", "", "u=1|");
        // The fake always returns historyList as the address list. It sets the newest address and
        // title only when both flags are true and the list is not empty.
        TcsEditDetail::SetHistorySource([this](bool wantNewest, bool wantNewest2, QString& url,
                                               QString& title, QDateTime&, QDateTime&, QString& urlList) {
            history.wantNewest = wantNewest;
            history.wantNewest2 = wantNewest2;
            ++history.calls;
            urlList = historyList;
            if (wantNewest && wantNewest2 && !historyList.isEmpty()) {
                url = "https://alpha.example/";
                title = "Alpha Home";
            }
        });
    }
    // The static source is cleared so that the lambda, which captures this fixture, is not left
    // installed after the fixture is gone.
    ~TcsEditDetailTest() override { TcsEditDetail::SetHistorySource(nullptr); }

    // Writes a new entry through ReadWriteXMLBlock, expecting the write to succeed, and returns
    // the id the block holds afterwards.
    int appendEntry(const QString& name, const QString& site, const QString& folder, const QString& pass)
    {
        caBlock block;
        InitBlock(block);
        block.New = true;
        block.name = name;
        block.website = site;
        block.folder = folder;
        block.pass = pass;
        EXPECT_TRUE(store.ReadWriteXMLBlock(block));
        return block.id;
    }

    // The key and focus tests need the form shown and active before they send keys.
    static void showActive(TcsEditDetail& form)
    {
        form.show();
        QApplication::setActiveWindow(&form);
        form.activateWindow();
    }

    // Only the first line of each shown message is kept, in the order shown.
    QStringList messages() const
    {
        QStringList lines;
        for (const FakeDialogService::Message& message : dialogs.messages)
            lines << message.line1;
        return lines;
    }

    TempHome home;
    FakeDialogService dialogs;
    EntryStore store;
    HistoryCall history;
    // Per-test copy, so a test can empty the history before it makes a form.
    QString historyList = HistoryList;
};

TEST_F(TcsEditDetailTest, FormHasItsPagesControlsAndHints)
{
    TcsEditDetail form(store, {});
    EXPECT_EQ(form.windowTitle(), "Link");
    // Six tabs, in the order listed. The Standard page is the pager widget and the last tab is
    // tsSpecific.
    ASSERT_EQ(form.main->count(), 6);
    const QStringList pages = {"Standard", "More", "Ping", "Ratings", "Browser", "Specific Sites"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(form.main->tabText(i).trimmed(), pages.at(i));
    EXPECT_EQ(form.main->widget(0), form.pager);
    EXPECT_EQ(form.main->widget(5), form.tsSpecific);

    struct Hint
    {
        const char* name;
        const char* caption;
        const char* tip;
    };
    const Hint hints[] = {
        {"edtName", "", "Enter the Link Name"},
        {"cbCategory", "", "Enter the Keywords, seperate by , \"comma\""},
        {"edtSite", "", "Enter the Website URL"},
        {"edtFolder", "", "Enter the Folder (for ShellExecute Items)"},
        {"edtArgs", "", "Enter the Arguments (for ShellExecute Items)"},
        {"memSum1", "", "Description (From Website)"},
        {"memSum2", "", "Enter Long Summary"},
        {"memComments", "", "Enter the Comments"},
        {"memAuthor", "", "Enter the Author"},
        {"edtSiteF", "", "Enter the Website URL"},
        {"btnGet", "Get", "Get Link Name from URL"},
        {"btnGet2", "Get", "Get Keywords from Site"},
        {"btnKeyword", "Keywords", "Click to use already-used Keyword"},
        {"btnSortKeywords", "Sort", ""},
        {"btnDir", "...", "Browse File from Disk"},
        {"btnPath", "...", "Browse File from Disk"},
        {"btnPing", "P", "Ping Site"},
        {"btnHttp", "H", "Check for Bad Link"},
        {"btnName", "TimeStamp", "Add Timestamp"},
        {"btnPlus", "+", "Add Row"},
        {"btnDel2", "-", "Delete Row"},
        {"btnGetPassAgain", "Get Password Again", "Get Password from Site (again)"},
        {"mnuHelpQ3", "", "Click for ToolTips Help"},
        {"btnHelp", "", "Click for Help"},
        {"btnOK", "OK", "Save changes and close this dialog box"},
        {"btnCancel", "Cancel", "Cancel changes and close this dialog box"},
    };
    // Every named widget must exist with its tooltip. The caption is compared only for TvaButton
    // widgets, so the empty captions in the table are never checked for the other kinds.
    for (const Hint& hint : hints) {
        auto* widget = form.findChild<QWidget*>(hint.name);
        ASSERT_NE(widget, nullptr) << hint.name;
        EXPECT_EQ(widget->toolTip(), hint.tip) << hint.name;
        if (auto* button = qobject_cast<TvaButton*>(widget)) {
            EXPECT_EQ(button->text(), hint.caption) << hint.name;
        }
    }

    // The captions are only checked for presence among all labels, not for where each one sits.
    QStringList labels;
    for (const QLabel* label : form.findChildren<QLabel*>())
        labels << label->text();
    for (const char* caption : {"&Link Name:",
                                "&Keywords:",
                                "Web &Site:",
                                "Folder:",
                                "Arguments:",
                                "Password List:",
                                "Description:",
                                "Summary:",
                                "Comments:",
                                "Author:",
                                "No of Times Visited:",
                                "Created:",
                                "Last Modified:",
                                "Site was last updated:",
                                "(When the contents was modified)",
                                "Site was last HTTP get:",
                                "(When the site was last checked)",
                                "Last Ping:",
                                "Last Visit:",
                                "Ratings:",
                                "Importance:",
                                "Start Mode:",
                                "Open site with:",
                                "Original Site:"})
        EXPECT_TRUE(labels.contains(caption)) << caption;
    EXPECT_EQ(form.cbHide->text(), "Show List");
    EXPECT_EQ(form.cbPrivate->text(), "Private Site (Do not Export)");
    // The browser box and its label start hidden, and both sliders go up to 10. The rating label
    // already reads "Not Rated" before any record is loaded.
    EXPECT_TRUE(form.edtBrowser->isHidden());
    EXPECT_TRUE(form.lblBrowser->isHidden());
    EXPECT_EQ(form.seRatings->maximum(), 10);
    EXPECT_EQ(form.seImportant->maximum(), 10);
    EXPECT_TRUE(form.dtPing->calendarPopup());
    EXPECT_EQ(form.lblRatingA->text(), "Not Rated") << "labels are filled when the form is made";
    EXPECT_FALSE(form.Busy);
    EXPECT_FALSE(form.Accepted);
}

TEST_F(TcsEditDetailTest, EveryFieldMakesTheRoundTrip)
{
    const caBlock rec = fullRecord();
    TcsEditDetail form(store, {});
    form.LoadRecord(rec, false);

    // Loading shows the notes as plain text and each slider value in its label. It also gives two
    // grid rows for the two entries in pass.
    EXPECT_EQ(form.edtName->text(), rec.name);
    EXPECT_EQ(form.edtSite->currentText(), rec.website);
    EXPECT_EQ(form.edtSiteF->currentText(), rec.websiteF);
    EXPECT_EQ(form.cbCategory->toPlainText(), rec.keywords);
    EXPECT_EQ(form.memSum1->toPlainText(), "The description");
    EXPECT_EQ(form.memSum2->toPlainText(), "The summary");
    EXPECT_EQ(form.memComments->toPlainText(), "The comment");
    EXPECT_EQ(form.memAuthor->toPlainText(), "The author");
    EXPECT_EQ(form.main->currentIndex(), 3);
    EXPECT_EQ(form.seRatings->value(), 7);
    EXPECT_EQ(form.lblRatingA->text(), "7");
    EXPECT_EQ(form.seImportant->value(), 4);
    EXPECT_EQ(form.lblImportanceA->text(), "4");
    EXPECT_EQ(form.seVisit->value(), 42);
    EXPECT_EQ(form.cbWindow->currentText(), "MAXIMIZED");
    EXPECT_EQ(form.edtBrowser->currentText(), "Opera");
    EXPECT_EQ(form.dtSiteLastH->dateTime(), rec.dtHttp);
    EXPECT_EQ(form.grPasswd->rowCount(), 2);

    // out starts with its own values in Read, New, Deleted, NodeIndex, id and Reserved. The
    // expected record keeps these, so SaveRecord must leave those fields of its target alone.
    caBlock out;
    out.Read = 9;
    out.New = true;
    out.Deleted = true;
    out.NodeIndex = 55;
    out.id = 66;
    out.Reserved = 77;
    form.SaveRecord(out);

    caBlock expected = rec;
    expected.Read = 9;
    expected.New = true;
    expected.Deleted = true;
    expected.NodeIndex = 55;
    expected.id = 66;
    expected.Reserved = 77;
    // hint is expected to come back as the comment's plain text.
    expected.hint = "The comment";
    EXPECT_EQ(noteText(out.comment), "The comment");
    EXPECT_EQ(noteText(out.Author), "The author");
    EXPECT_EQ(noteText(out.summary1), "The description");
    EXPECT_EQ(noteText(out.summary2), "The summary");
    // The notes are compared by content above; their bytes are the writer's.
    for (caBlock* block : {&expected, &out})
        block->comment = block->Author = block->summary1 = block->summary2 = QByteArray();
    EXPECT_EQ(out.name, expected.name);
    EXPECT_EQ(out.dtCreated, expected.dtCreated);
    EXPECT_EQ(out.dtModif, expected.dtModif);
    EXPECT_EQ(out.dtUpdat, expected.dtUpdat);
    EXPECT_EQ(out.dtHttp, expected.dtHttp);
    EXPECT_EQ(out.dtLastV, expected.dtLastV);
    EXPECT_EQ(out.dtPing, expected.dtPing);
    // The dates are compared one by one first so that a failure names the field. The final ==
    // covers every other member.
    EXPECT_TRUE(out == expected) << "some field did not come back as loaded";
}

TEST_F(TcsEditDetailTest, EachFlagMapsToItsOwnCheckBox)
{
    using Flag = bool caBlock::*;
    // Member pointers to each flag. Each round sets one flag alone and expects only that one back
    // after the round trip, which shows no two flags share a check box.
    const Flag flags[] = {&caBlock::bPing, &caBlock::bBad,     &caBlock::bTrack,  &caBlock::bHot,
                          &caBlock::bVHot, &caBlock::bPrivate, &caBlock::Specific};
    for (Flag flag : flags) {
        caBlock rec = fullRecord();
        for (Flag other : flags)
            rec.*other = false;
        rec.*flag = true;
        TcsEditDetail form(store, {});
        form.LoadRecord(rec, false);
        caBlock out;
        form.SaveRecord(out);
        for (Flag other : flags)
            EXPECT_EQ(out.*other, other == flag);
    }
}

TEST_F(TcsEditDetailTest, ShowListStartsUncheckedAndIsSavedAsChecked)
{
    // bHide set to true in the record still loads as an unchecked box and saves as false. Clicking
    // the box makes the next save true.
    caBlock rec = fullRecord();
    rec.bHide = true;
    TcsEditDetail form(store, {});
    form.LoadRecord(rec, false);
    EXPECT_FALSE(form.cbHide->isChecked());
    caBlock out;
    form.SaveRecord(out);
    EXPECT_FALSE(out.bHide);
    form.cbHide->click();
    form.SaveRecord(out);
    EXPECT_TRUE(out.bHide);
}

TEST_F(TcsEditDetailTest, ZeroDatesShowNowExceptTheLastPing)
{
    caBlock rec = fullRecord();
    // A zero date in five fields and a null modified date all load as the current time, checked
    // within one second either side. dtPing instead stays a zero date, also when it was loaded as
    // null.
    rec.dtCreated = EditDetailRules::ZeroDate();
    rec.dtModif = QDateTime();
    rec.dtUpdat = EditDetailRules::ZeroDate();
    rec.dtHttp = EditDetailRules::ZeroDate();
    rec.dtLastV = EditDetailRules::ZeroDate();
    rec.dtPing = EditDetailRules::ZeroDate();
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    TcsEditDetail form(store, {});
    form.LoadRecord(rec, false);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    caBlock out;
    form.SaveRecord(out);
    for (const QDateTime& date : {out.dtCreated, out.dtModif, out.dtUpdat, out.dtHttp, out.dtLastV}) {
        EXPECT_GE(date, before);
        EXPECT_LE(date, after);
    }
    EXPECT_TRUE(EditDetailRules::IsZeroDate(out.dtPing));

    rec.dtPing = QDateTime();
    form.LoadRecord(rec, false);
    form.SaveRecord(out);
    EXPECT_TRUE(EditDetailRules::IsZeroDate(out.dtPing)) << "a missing ping date stays \"never\"";
}

TEST_F(TcsEditDetailTest, StartModeBrowserAndPageFollowTheirLoadRules)
{
    struct Case
    {
        QString window;
        QString windowShown;
        QString browser;
        QString browserShown;
        int page;
        int pageShown;
    };
    // Start mode keeps only the exact upper-case words; anything else, such as "minimized", saves
    // as NORMAL. A blank or unknown browser becomes IE, while "opera" is matched ignoring case and
    // saved as "Opera". A page index outside 0 to 5, here 8, -1 or 6, becomes 0.
    const Case cases[] = {
        {"MINIMIZED", "MINIMIZED", "Firefox", "Firefox", 0, 0},
        {"MAXIMIZED", "MAXIMIZED", "Chrome", "Chrome", 5, 5},
        {"NORMAL", "NORMAL", "Safari", "Safari", 2, 2},
        {"minimized", "NORMAL", "", "IE", 8, 0},
        {"Maximized", "NORMAL", "Netscape", "IE", -1, 0},
        {"", "NORMAL", "opera", "Opera", 6, 0},
    };
    for (const Case& c : cases) {
        caBlock rec = fullRecord();
        rec.Window = c.window;
        rec.Browser = c.browser;
        rec.page = c.page;
        TcsEditDetail form(store, {});
        form.LoadRecord(rec, false);
        caBlock out;
        form.SaveRecord(out);
        EXPECT_EQ(out.Window, c.windowShown) << c.window.toStdString();
        EXPECT_EQ(out.Browser, c.browserShown) << c.browser.toStdString();
        EXPECT_EQ(out.page, c.pageShown) << c.page;
        // The grid is hidden whenever the opening page is not 0.
        EXPECT_EQ(form.grPasswd->isHidden(), c.pageShown != 0) << "the grid shows on the Standard page only";
    }
}

TEST_F(TcsEditDetailTest, HistoryFillsTheListAndPrefillsOnlyANewEntryInMode)
{
    struct Case
    {
        bool isNew;
        bool mode;
        bool emptyHistory;
        QString name;
        QString site;
    };
    const caBlock base = fullRecord();
    // Only a new entry opened in Mode with a non-empty history takes the fake's name and site;
    // every other case keeps the record's own. In every case the site list mirrors the history.
    const Case cases[] = {
        {true, true, false, "Alpha Home", "https://alpha.example/"},
        {true, true, true, "", ""},
        {true, false, false, base.name, base.website},
        {false, true, false, base.name, base.website},
        // An existing entry opened without Mode keeps its addresses.
        {false, false, false, base.name, base.website},
    };
    for (const Case& c : cases) {
        historyList = c.emptyHistory ? QString() : HistoryList;
        caBlock rec = base;
        rec.New = c.isNew;
        TcsEditDetail form(store, {});
        form.LoadRecord(rec, c.mode);
        // The source is asked for the newest address exactly when the entry is new, and its second
        // flag follows Mode.
        EXPECT_EQ(history.wantNewest, c.isNew);
        EXPECT_EQ(history.wantNewest2, c.mode);
        EXPECT_EQ(form.edtName->text(), c.name) << c.isNew << c.mode;
        EXPECT_EQ(form.edtSite->currentText(), c.site) << c.isNew << c.mode;
        QStringList items;
        for (int i = 0; i < form.edtSite->count(); ++i)
            items << form.edtSite->itemText(i);
        EXPECT_EQ(items, c.emptyHistory ? QStringList()
                                        : QStringList({"https://alpha.example/", "https://beta.example/"}));
        // out starts as a copy of rec, so a websiteF equal to the base one shows that the form
        // carries the original site through.
        caBlock out = rec;
        form.SaveRecord(out);
        EXPECT_EQ(out.website, c.site);
        EXPECT_EQ(out.websiteF, base.websiteF) << "the original site is never lost";
    }
}

TEST_F(TcsEditDetailTest, OkChecksDuplicateThenNameThenSite)
{
    struct Case
    {
        QString name;
        QString site;
        QString message;
        bool focusOnSite;
    };
    // A stored nameless entry lets the second case show that the duplicate check comes before the
    // name check.
    appendEntry("", "https://nameless.example/", "", "u=1|");
    // The checks run in this order. First comes the duplicate by site, matched ignoring case, as
    // "STORED" shows. Then a name that is blank or only whitespace, then a site that is blank or
    // only spaces. The last case passes all three.
    const Case cases[] = {
        {"Stored", "https://STORED.example/", "Duplicate Entry!", false},
        {"", "https://nameless.example/", "Duplicate Entry!", false},
        {"", "https://other.example/", "Please enter a Link Name", false},
        {" \t", "https://other.example/", "Please enter a Link Name", false},
        {"Other", "", "Please enter a Link URL", true},
        {"Other", "   ", "Please enter a Link URL", true},
        {"Other", "https://other.example/", "", false},
    };
    for (const Case& c : cases) {
        dialogs.messages.clear();
        caBlock rec;
        InitBlock(rec);
        rec.New = true;
        rec.pass = "u=1|";
        // A fixed modified time lets the test see that OK sets the date to today but keeps
        // 13:14:15, even when the entry is refused.
        rec.dtModif = QDateTime(QDate(2001, 1, 1), QTime(13, 14, 15));
        TcsEditDetail form(store, {});
        form.LoadRecord(rec, false);
        form.edtName->setText(c.name);
        form.edtSite->setEditText(c.site);
        // The form is left on the Ping page, so the switch back to Standard on refusal can be
        // seen.
        form.main->setCurrentIndex(2);
        showActive(form);
        form.btnOKClick();

        EXPECT_EQ(form.dtModified->date(), QDate::currentDate()) << "also when refused";
        EXPECT_EQ(form.dtModified->time(), QTime(13, 14, 15));
        if (c.message.isEmpty()) {
            EXPECT_TRUE(dialogs.messages.isEmpty());
            EXPECT_TRUE(form.Accepted);
            EXPECT_EQ(form.ModalResult(), mrOk);
            continue;
        }
        EXPECT_EQ(messages(), QStringList({c.message}))
            << c.name.toStdString() << "/" << c.site.toStdString();
        EXPECT_TRUE(dialogs.messages.first().title.isEmpty());
        EXPECT_FALSE(form.Accepted);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(form.main->currentIndex(), 0) << "the Standard page is brought up";
        // Focus goes to the site box for a missing site and to the name box otherwise. A child of
        // the box also counts, since an editable combo box passes its focus to an inner line edit.
        QWidget* expectedFocus = c.focusOnSite ? static_cast<QWidget*>(form.edtSite) : form.edtName;
        QWidget* focused = form.focusWidget();
        EXPECT_TRUE(focused == expectedFocus || expectedFocus->isAncestorOf(focused))
            << c.message.toStdString();
        // Hidden before the next round, so only one form is shown at a time.
        form.hide();
    }
}

TEST_F(TcsEditDetailTest, AnEditedEntryIsNotItsOwnDuplicate)
{
    caBlock rec;
    // An entry written with these fields and then opened as not new is not reported as its own
    // duplicate. The same fields marked New are.
    rec.Read = 1;
    rec.NodeIndex = 1;
    ASSERT_TRUE(store.ReadWriteXMLBlock(rec));
    rec.New = false;
    TcsEditDetail form(store, {});
    form.LoadRecord(rec, true);
    form.btnOKClick();
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_TRUE(form.Accepted);

    // A new entry with the same fields is refused.
    rec.New = true;
    TcsEditDetail copy(store, {});
    copy.LoadRecord(rec, false);
    copy.btnOKClick();
    EXPECT_EQ(messages(), QStringList({"Duplicate Entry!"}));
    EXPECT_FALSE(copy.Accepted);
}

TEST_F(TcsEditDetailTest, EnterInAMemoIsALineBreakElsewhereIsOk)
{
    // Return in the keyword box and in each of the four notes adds a line and leaves the form
    // open. In a plain line edit such as the folder box, Return accepts the form.
    caBlock rec = fullRecord();
    rec.New = true;
    {
        TcsEditDetail form(store, {});
        form.LoadRecord(rec, false);
        form.main->setCurrentIndex(0);
        showActive(form);
        form.cbCategory->setFocus();
        form.cbCategory->moveCursor(QTextCursor::End);
        QTest::keyClick(form.cbCategory, Qt::Key_Return);
        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(form.Accepted);
        EXPECT_TRUE(form.cbCategory->toPlainText().endsWith('\n'));
    }
    for (auto note : {&TcsEditDetail::memSum1, &TcsEditDetail::memSum2, &TcsEditDetail::memComments,
                      &TcsEditDetail::memAuthor}) {
        TcsEditDetail form(store, {});
        form.LoadRecord(rec, false);
        form.main->setCurrentIndex(1);
        showActive(form);
        (form.*note)->setFocus();
        (form.*note)->moveCursor(QTextCursor::End);
        QTest::keyClick(form.*note, Qt::Key_Return);
        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(form.Accepted);
        // A block count of 2 means one line break was added at the end of the single-line note.
        EXPECT_EQ((form.*note)->document()->blockCount(), 2);
    }
    TcsEditDetail form(store, {});
    form.LoadRecord(rec, false);
    showActive(form);
    form.edtFolder->setFocus();
    QTest::keyClick(form.edtFolder, Qt::Key_Return);
    EXPECT_TRUE(form.Accepted);
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(TcsEditDetailTest, EnterOnAFocusedButtonPressesOnlyThatButton)
{
    caBlock rec = fullRecord();
    rec.New = true;
    TcsEditDetail form(store, {});
    form.LoadRecord(rec, false);
    form.edtName->clear();
    showActive(form);
    // A single press on OK must give exactly one message, even though the release lands on another
    // widget.
    form.btnOK->setFocus();
    // The refusal moves the focus to the name box, which then gets the key's release.
    QTest::keyPress(form.btnOK, Qt::Key_Return);
    QTest::keyRelease(form.focusWidget(), Qt::Key_Return);
    EXPECT_EQ(messages(), QStringList({"Please enter a Link Name"})) << "one press, one check";
}

TEST_F(TcsEditDetailTest, EscCancels)
{
    caBlock rec = fullRecord();
    TcsEditDetail form(store, {});
    form.LoadRecord(rec, false);
    showActive(form);
    form.edtName->setFocus();
    // Escape hides the form as cancelled, with ModalResult mrCancel.
    QTest::keyClick(form.edtName, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.Accepted);
    EXPECT_EQ(form.ModalResult(), mrCancel);
}

TEST_F(TcsEditDetailTest, NothingClosesOrIsAcceptedWhileBusy)
{
    const QStringList busyNotice = {"The browser is still processing"};
    caBlock rec = fullRecord();
    rec.New = true;
    rec.dtModif = QDateTime(QDate(2001, 1, 1), QTime(1, 2, 3));
    TcsEditDetail form(store, {});
    form.LoadRecord(rec, false);
    showActive(form);
    form.edtName->setFocus();
    // Busy is set by hand, standing for a browser tool still at work.
    form.Busy = true;

    form.btnOKClick();
    EXPECT_FALSE(form.Accepted);
    EXPECT_TRUE(form.isVisible());
    // While busy, OK changes nothing, not even the modified date, and only shows the busy notice
    // with its second line.
    EXPECT_EQ(form.ModalResult(), mrNone);
    EXPECT_EQ(form.dtModified->dateTime(), rec.dtModif) << "OK did nothing at all";
    ASSERT_EQ(messages(), busyNotice);
    EXPECT_EQ(dialogs.messages.first().line2,
              "Please wait till the browser has finished before closing this Form.");

    // Cancel, close and Escape are each refused with the same notice while busy.
    for (const auto& attempt : std::initializer_list<std::function<void()>>{
             [&] { form.btnCancelClick(); }, [&] { form.close(); },
             [&] { QTest::keyClick(form.edtName, Qt::Key_Escape); }}) {
        dialogs.messages.clear();
        form.edtName->setFocus();
        attempt();
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(messages(), busyNotice);
    }

    // Once Busy is cleared, the same OK goes through and hides the form.
    form.Busy = false;
    form.btnOKClick();
    EXPECT_TRUE(form.Accepted);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(TcsEditDetailTest, EditEntrySavesOnlyWhenAccepted)
{
    caBlock rec = fullRecord();
    rec.New = true;
    const caBlock original = rec;

    // Busy refuses the OK; once idle, Cancel closes: nothing is handed back.
    QTimer::singleShot(0, [] {
        // EditEntry runs the dialog modally, so this code runs from the event loop once the dialog
        // is up and finds it as the active modal widget.
        auto* form = qobject_cast<TcsEditDetail*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        form->edtName->setText("Changed");
        form->Busy = true;
        form->btnOKClick();
        form->Busy = false;
        form->btnCancelClick();
        if (form->isVisible())
            form->reject();
    });
    // When the dialog is not accepted, EditEntry returns false and rec keeps every field, even
    // though the name was edited.
    EXPECT_FALSE(EditEntry(store, rec, {}, false));
    EXPECT_TRUE(rec == original);

    QTimer::singleShot(0, [] {
        auto* form = qobject_cast<TcsEditDetail*>(QApplication::activeModalWidget());
        ASSERT_NE(form, nullptr);
        form->edtName->setText("Changed");
        form->btnOKClick();
        // A form that stayed open must not leave the test waiting in its modal loop.
        if (form->isVisible())
            form->reject();
    });
    // When the dialog is accepted, EditEntry returns true and writes the edited name back into
    // rec; other fields, such as the site, stay as they were.
    EXPECT_TRUE(EditEntry(store, rec, {}, false));
    EXPECT_EQ(rec.name, "Changed");
    EXPECT_EQ(rec.website, original.website);
}

TEST_F(TcsEditDetailTest, TypingRightAfterOpeningGoesIntoAFieldOfTheShownPage)
{
    struct Case
    {
        int page;
        QString field;
    };
    // A new entry opens on the Standard page, whose first field is the name; an entry that
    // remembers another page opens there, on that page's first field.
    const Case cases[] = {{0, "edtName"}, {1, "memSum1"}};
    for (const Case& c : cases) {
        caBlock rec;
        InitBlock(rec);
        rec.New = true;
        rec.page = c.page;
        QString focused;
        QString typed;
        // Waits for the dialog to be active, records which widget holds the focus and types into
        // it. The scope guard rejects the dialog on every path, also when an assertion returns
        // early.
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<TcsEditDetail*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            // Whatever is found, the dialog closes, so that the test never waits in its loop.
            const auto close = qScopeGuard([form] { form->reject(); });
            ASSERT_TRUE(QTest::qWaitForWindowActive(form, 30000));
            QWidget* target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr);
            focused = target->objectName();
            QTest::keyClicks(target, "First words");
            // Name and description are joined, so the typed text counts whichever of the two
            // received it.
            typed = form->edtName->text() + form->memSum1->toPlainText();
        });
        EditEntry(store, rec, {}, false);
        EXPECT_EQ(focused, c.field) << c.page;
        EXPECT_EQ(typed, "First words") << c.page;
    }
}

TEST_F(TcsEditDetailTest, GridShowsTheListMaskedAndGivesItBack)
{
    caBlock rec = fullRecord();
    // A value holding a second '=' is cut there, so "x=y" shows as one star and saves as "x".
    rec.pass = "user=abc|pass=x=y|";
    TcsEditDetail form(store, {});
    form.LoadRecord(rec, false);
    ASSERT_EQ(form.grPasswd->rowCount(), 2);
    auto* delegate = qobject_cast<QStyledItemDelegate*>(form.grPasswd->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    const auto shown = [&](int row, int column) {
        return delegate->displayText(form.grPasswd->item(row, column)->data(Qt::DisplayRole), QLocale());
    };
    // A masked cell shows one star per character followed by four spaces, so "user" shows as four
    // stars. With Show List checked, the plain text shows with the same padding.
    EXPECT_EQ(shown(0, 0), "****    ");
    EXPECT_EQ(shown(0, 1), "***    ");
    EXPECT_EQ(shown(1, 1), "*    ");
    form.cbHide->click();
    EXPECT_EQ(shown(0, 0), "user    ");
    EXPECT_EQ(shown(0, 1), "abc    ");
    form.cbHide->click();
    EXPECT_EQ(shown(0, 1), "***    ");

    form.SaveGrid();
    EXPECT_EQ(form.FieldList, "user=abc|pass=x|");

    // btnPlusClick adds an empty row and makes it current. A row with both cells empty is left out
    // of FieldList, while a row with only a value saves as "=v|".
    form.btnPlusClick();
    ASSERT_EQ(form.grPasswd->rowCount(), 3);
    EXPECT_EQ(form.grPasswd->currentRow(), 2);
    form.SaveGrid();
    EXPECT_EQ(form.FieldList, "user=abc|pass=x|") << "an empty row is not saved";
    form.grPasswd->item(2, 1)->setText("v");
    form.SaveGrid();
    EXPECT_EQ(form.FieldList, "user=abc|pass=x|=v|");

    // Deleting needs a selected row. With none selected, btnDel2Click leaves the grid as it was.
    form.grPasswd->selectRow(0);
    form.btnDel2Click();
    form.SaveGrid();
    EXPECT_EQ(form.FieldList, "pass=x|=v|");
    form.grPasswd->clearSelection();
    form.btnDel2Click();
    EXPECT_EQ(form.grPasswd->rowCount(), 2) << "nothing selected, nothing deleted";

    // The grid follows the page: hidden on More, shown again on Standard.
    form.main->setCurrentIndex(1);
    EXPECT_TRUE(form.grPasswd->isHidden());
    form.main->setCurrentIndex(0);
    EXPECT_FALSE(form.grPasswd->isHidden());
}

TEST_F(TcsEditDetailTest, EnterInAnOpenCellCommitsTheCellAndLeavesTheEditorOpen)
{
    // A cell's own editor lives in the grid's viewport.
    const auto cellOpen = [](const TcsEditDetail& form) {
        return form.grPasswd->viewport()->isAncestorOf(QApplication::focusWidget());
    };
    const auto pressEnter = [] {
        // As a user's key: the release goes to whatever has the focus after the press.
        QTest::keyPress(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Return);
        // The grid ends a cell's editing through a queued call.
        QCoreApplication::processEvents();
    };
    // Three ways to open a cell editor: double click, F2, or typing a letter. Typing opens the
    // editor with that letter already in it, so the X key followed by "yz" gives "xyz".
    struct Way
    {
        const char* name;
        std::function<void(QTableWidget*, int, int)> startEditing;
        QString typed;
        QString expected;
    };
    const Way ways[] = {
        {"double click",
         [](QTableWidget* grid, int row, int column) {
             const QPoint centre = grid->visualItemRect(grid->item(row, column)).center();
             QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre);
             QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre);
         },
         "new", "new"},
        {"F2",
         [](QTableWidget* grid, int row, int column) {
             grid->setCurrentCell(row, column);
             grid->setFocus();
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
         },
         "new", "new"},
        {"typing",
         [](QTableWidget* grid, int row, int column) {
             grid->setCurrentCell(row, column);
             grid->setFocus();
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
         },
         "yz", "xyz"},
    };
    for (const Way& way : ways) {
        caBlock rec = fullRecord();
        rec.New = true;
        rec.pass = "user=bob|pass=s3cret|";
        TcsEditDetail form(store, {});
        form.LoadRecord(rec, false);
        form.main->setCurrentIndex(0);
        showActive(form);
        ASSERT_EQ(form.grPasswd->rowCount(), 2) << way.name;

        way.startEditing(form.grPasswd, 1, 1);
        ASSERT_TRUE(cellOpen(form)) << way.name;
        QLineEdit* cell = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(cell, nullptr) << way.name;
        // With double click and F2 the editor holds the old text, so it is selected first and
        // replaced by "new".
        if (way.typed == "new")
            cell->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), way.typed);
        pressEnter();
        // Enter in an open cell commits it and closes only that editor; the form is not accepted.
        EXPECT_TRUE(form.isVisible()) << way.name << ": Enter in a cell only ends that cell";
        EXPECT_FALSE(form.Accepted) << way.name;
        EXPECT_FALSE(cellOpen(form)) << way.name;
        EXPECT_EQ(form.grPasswd->item(1, 1)->text(), way.expected) << way.name;

        // The next row can be entered as well.
        way.startEditing(form.grPasswd, 0, 1);
        ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr) << way.name;
        if (way.typed == "new")
            qobject_cast<QLineEdit*>(QApplication::focusWidget())->selectAll();
        QTest::keyClicks(QApplication::focusWidget(), "ann");
        pressEnter();
        EXPECT_TRUE(form.isVisible()) << way.name;
        // With the typing way, the opening X key puts "x" in front of "ann".
        EXPECT_EQ(form.grPasswd->item(0, 1)->text(), way.typed == "yz" ? "xann" : "ann") << way.name;

        // With no cell open, Enter is OK as everywhere else in the form.
        ASSERT_FALSE(cellOpen(form)) << way.name;
        // With no cell open, Enter accepts the form. The saved list then equals the two edited
        // rows run through ListFromRows.
        pressEnter();
        EXPECT_TRUE(form.Accepted) << way.name;
        EXPECT_FALSE(form.isVisible()) << way.name;
        caBlock saved;
        form.SaveRecord(saved);
        EXPECT_EQ(saved.pass, LogonFieldGrid::ListFromRows(
                                  {{"user", way.typed == "yz" ? "xann" : "ann"}, {"pass", way.expected}}))
            << way.name;
    }
}

TEST_F(TcsEditDetailTest, GridColumnsAreHeadedNameAndValue)
{
    TcsEditDetail form(store, {});
    form.LoadRecord(fullRecord(), false);
    form.main->setCurrentIndex(0);
    showActive(form);
    // Once shown, the grid has a visible header over two columns titled Name and Value.
    EXPECT_TRUE(form.grPasswd->horizontalHeader()->isVisible());
    ASSERT_EQ(form.grPasswd->columnCount(), 2);
    for (int column : {0, 1})
        ASSERT_NE(form.grPasswd->horizontalHeaderItem(column), nullptr) << column;
    EXPECT_EQ(form.grPasswd->horizontalHeaderItem(0)->text(), "Name");
    EXPECT_EQ(form.grPasswd->horizontalHeaderItem(1)->text(), "Value");
}

TEST_F(TcsEditDetailTest, KeywordMenuOffersTheListAndSortsThePick)
{
    // The menu offers the given list except "All Sites". "R&D" appears as "R&&D" because a single
    // & in an action's text marks a shortcut.
    TcsEditDetail form(store, {"x", "All Sites", "Alpha", "R&D"});
    form.LoadRecord(fullRecord(), false);
    form.cbCategory->clear();
    form.AddUnicKeywords(form.memPopup);
    QStringList captions;
    for (const QAction* item : form.memPopup->actions())
        captions << item->text();
    EXPECT_EQ(captions, QStringList({"x", "Alpha", "R&&D"}));

    const auto pick = [&](const QString& caption) {
        form.AddUnicKeywords(form.memPopup);
        for (QAction* item : form.memPopup->actions()) {
            if (item->text() == caption)
                item->trigger();
        }
    };
    // A pick is added with " , " and the result is sorted. An empty box gives "x"; "b" plus "x"
    // gives "b , x"; adding "R&D" gives "b , R&D , x", so the sort ignores case.
    pick("x");
    EXPECT_EQ(form.cbCategory->toPlainText(), "x");
    form.cbCategory->setPlainText("b");
    pick("x");
    EXPECT_EQ(form.cbCategory->toPlainText(), "b , x");
    pick("R&&D");
    EXPECT_EQ(form.cbCategory->toPlainText(), "b , R&D , x");

    // Sorting also rewrites the separators and drops the empty item, so "b, a,, c" becomes "a , b
    // , c".
    form.cbCategory->setPlainText("b, a,, c");
    form.btnSortKeywordsClick();
    EXPECT_EQ(form.cbCategory->toPlainText(), "a , b , c");
}

TEST_F(TcsEditDetailTest, RatingLabelsFollowTheTrackBars)
{
    TcsEditDetail form(store, {});
    // Each label follows its slider: 0 reads "Not Rated" and any other value shows its number.
    const std::pair<int, QString> cases[] = {{0, "Not Rated"}, {1, "1"}, {10, "10"}, {0, "Not Rated"}};
    for (const auto& [position, label] : cases) {
        form.seRatings->setValue(position);
        form.seImportant->setValue(10 - position);
        EXPECT_EQ(form.lblRatingA->text(), label);
        EXPECT_EQ(form.lblImportanceA->text(), EditDetailRules::RatingLabel(10 - position));
    }
    form.seImportant->setValue(0);
    EXPECT_EQ(form.lblImportanceA->text(), "Not Rated");
}

TEST_F(TcsEditDetailTest, TimeStampGoesIntoTheNoteLastWorkedIn)
{
    TcsEditDetail form(store, {});
    form.LoadRecord(fullRecord(), false);
    bool choose = true;
    // ChooseDateTime is replaced by a lambda that gives a fixed text; its return value stands for
    // whether the user confirmed.
    form.ChooseDateTime = [&choose](QString& text) {
        text = "Monday, 1 January 2024";
        return choose;
    };
    form.main->setCurrentIndex(1);
    showActive(form);

    // No note had the focus yet: the Description takes it.
    form.memSum1->moveCursor(QTextCursor::Start);
    // No note has had the focus yet, so the stamp goes into the description at its cursor, here
    // the start.
    form.btnNameClick();
    EXPECT_EQ(form.memSum1->toPlainText(), "Monday, 1 January 2024The description");

    form.memComments->setFocus();
    form.memComments->moveCursor(QTextCursor::End);
    // The button takes the focus before the click, yet the stamp still lands in the comments, the
    // note focused last, at its cursor at the end.
    form.btnName->setFocus();
    form.btnNameClick();
    EXPECT_EQ(form.memComments->toPlainText(), "The commentMonday, 1 January 2024");
    EXPECT_EQ(form.memSum2->toPlainText(), "The summary");
    EXPECT_EQ(form.memAuthor->toPlainText(), "The author");

    // A cancelled chooser leaves every note unchanged.
    choose = false;
    form.btnNameClick();
    EXPECT_EQ(form.memComments->toPlainText(), "The commentMonday, 1 January 2024")
        << "a cancelled dialog adds nothing";
}

TEST_F(TcsEditDetailTest, FilePickerSetsSiteAndFolderFolderPickerStartsAtTheParent)
{
    TcsEditDetail form(store, {});
    form.LoadRecord(fullRecord(), false);
    int flushes = 0;
    // FlushKeys counts its calls. Each picker is held to its own count, and the count stays the
    // same when the picker is cancelled.
    form.FlushKeys = [&flushes] { ++flushes; };

    // A chosen file goes into the site box, and its directory, with a trailing slash, into the
    // folder box.
    form.ChooseFile = [] { return QStringLiteral("/data/sites/start.sh"); };
    form.btnDirClick();
    EXPECT_EQ(form.edtSite->currentText(), "/data/sites/start.sh");
    EXPECT_EQ(form.edtFolder->text(), "/data/sites/");
    EXPECT_EQ(flushes, 7);

    flushes = 0;
    form.ChooseFile = [] { return QString(); };
    form.btnDirClick();
    EXPECT_EQ(form.edtSite->currentText(), "/data/sites/start.sh") << "cancelled: nothing changes";
    EXPECT_EQ(flushes, 7);

    ASSERT_TRUE(QDir().mkpath(home.file("Data")));
    QString startedAt = "unset";
    form.ChooseFolder = [&startedAt](const QString& start) {
        startedAt = start;
        return QStringLiteral("/chosen/folder");
    };
    struct Case
    {
        QString folderBox;
        QString start;
    };
    // The folder picker starts at the parent of the folder box's path, with a trailing slash, only
    // when that parent exists. A missing parent or a bare relative name gives an empty start.
    const Case cases[] = {
        {home.file("Data/Sites"), home.file("Data/")},
        {home.file("Missing/Sites"), ""},
        {"Sites", ""},
    };
    for (const Case& c : cases) {
        flushes = 0;
        form.edtFolder->setText(c.folderBox);
        form.btnPathClick();
        EXPECT_EQ(startedAt, c.start) << c.folderBox.toStdString();
        EXPECT_EQ(form.edtFolder->text(), "/chosen/folder");
        EXPECT_EQ(flushes, 8);
    }
    // A cancelled folder picker leaves the folder box unchanged.
    form.ChooseFolder = [](const QString&) { return QString(); };
    form.btnPathClick();
    EXPECT_EQ(form.edtFolder->text(), "/chosen/folder");
}

} // namespace
