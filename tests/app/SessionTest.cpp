// The session's main roads without any window: a file is created, opened, unlocked, searched,
// given, changed and rid of entries, and locked; what the window would show is recorded.
#include "app/Session.h"

#include "SessionRecorder.h"
#include "store/caBlock.h"
#include "support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Each test has its own temporary home, a session, and a recorder on that session.
class SessionTest : public ::testing::Test
{
protected:
    SessionTest() : view(session) {}

    int add(const QString& name)
    {
        caBlock entry;
        InitBlock(entry);
        entry.name = name;
        entry.website = QStringLiteral("https://") + name.toLower() + QStringLiteral(".example/");
        return session.AppendEntry(entry);
    }

    QStringList names() const
    {
        QStringList shown;
        // Reads the rows as the session's lists currently hold them; after a change the tests call
        // LoadLists before relying on this.
        for (const EntryRow& row : session.Lists().Rows())
            shown << row.name;
        return shown;
    }

    // A file with two entries under the password, then closed.
    QString makeFile(const QString& name)
    {
        const QString path = home.file(name);
        session.CreateFile(path, QStringLiteral("Secret1"));
        add(QStringLiteral("Alpha"));
        add(QStringLiteral("Beta"));
        // After CloseFile no file is open, which the callers rely on before opening the returned
        // path.
        session.CloseFile();
        return path;
    }

    TempHome home;
    Session session;
    SessionRecorder view;
};

} // namespace

TEST_F(SessionTest, FileStateDrivesPagesAndButtons)
{
    // With FileOpen forced false and the session locked, UpdateFileState takes the no-file road:
    // page 1, lists cleared, and the bare application name as the caption.
    session.Store().FileOpen = false;
    session.SetLocked(true);
    view.calls.clear();
    session.UpdateFileState();
    EXPECT_EQ(view.captions.last(), "Quillaby");
    EXPECT_EQ(view.calls, (QStringList{"Page 1", "ClearGrids"}));
    // The session reports 29 command names in all; with no file open the log-on, rename and save
    // commands are off, but opening a file stays on.
    EXPECT_EQ(view.buttons.size(), 29);
    EXPECT_FALSE(view.buttons["btnPLogon"]);
    EXPECT_FALSE(view.buttons["mnuPmRename"]);
    EXPECT_FALSE(view.buttons["btnFSave"]);
    EXPECT_TRUE(view.buttons["btnFOpen"]);

    view.calls.clear();
    session.SetLocked(false);
    session.Store().SetDataFile(home.file("data.qvkx"));
    add("a"); // any operation opens the file
    EXPECT_TRUE(session.FileOpen());
    // With the file open and unlocked, the same call goes to page 0 instead and turns the log-on
    // command on, while btnHSaver stays off.
    session.UpdateFileState();
    EXPECT_EQ(view.calls, (QStringList{"Page 0", "ClearGrids"}));
    EXPECT_TRUE(view.buttons["btnPLogon"]);
    EXPECT_FALSE(view.buttons["btnHSaver"]);
}

TEST_F(SessionTest, OpenUnlockSearchAddEditDeleteAndLock)
{
    const QString path = makeFile("data.qvkx");
    ASSERT_FALSE(session.FileOpen());

    // Opening a file lands locked on the password page, with no rows loaded yet.
    ASSERT_TRUE(session.OpenFile(path));
    EXPECT_TRUE(session.Locked());
    EXPECT_EQ(view.page, pgPassword);
    EXPECT_EQ(view.indicator, "Locked");
    EXPECT_TRUE(session.Lists().Rows().isEmpty()) << "no entry is shown before the password";

    // btnOkAClick takes the typed text as the password; the one the file was made with unlocks it
    // and shows the list.
    session.btnOkAClick(QStringLiteral("Secret1"));
    EXPECT_FALSE(session.Locked());
    EXPECT_EQ(view.page, pgList);
    EXPECT_EQ(view.indicator, "Unlocked");
    EXPECT_TRUE(view.commandsEnabled);
    EXPECT_EQ(names(), (QStringList{"Alpha", "Beta"}));

    // "ALP" finds "Alpha", so the search ignores case; the empty search that follows brings back
    // the full list.
    session.Search(QStringLiteral("ALP"));
    EXPECT_EQ(names(), QStringList{"Alpha"});
    session.Search(QString());

    const int id = add(QStringLiteral("Gamma"));
    ASSERT_GT(id, 0);
    session.LoadLists();
    EXPECT_EQ(names(), (QStringList{"Alpha", "Beta", "Gamma"}));

    caBlock entry;
    InitBlock(entry);
    ASSERT_TRUE(session.ReadEntry(id, entry));
    EXPECT_EQ(entry.name, "Gamma");
    entry.name = QStringLiteral("Delta");
    // Only the name is changed, so the website written by add for "Gamma" must survive the update.
    ASSERT_TRUE(session.UpdateEntry(entry));
    caBlock again;
    ASSERT_TRUE(session.ReadEntry(id, again));
    EXPECT_EQ(again.name, "Delta");
    EXPECT_EQ(again.website, "https://gamma.example/");

    ASSERT_TRUE(session.DeleteEntry(id));
    caBlock gone;
    EXPECT_FALSE(session.ReadEntry(id, gone));
    session.LoadLists();
    EXPECT_EQ(names(), (QStringList{"Alpha", "Beta"}));

    const int lockedDownBefore = view.lockedDown;
    // Locking goes back to the password page, turns the unlocked commands off and raises
    // LockedDown exactly once.
    session.btnPLockClick(QString());
    EXPECT_TRUE(session.Locked());
    EXPECT_EQ(view.page, pgPassword);
    EXPECT_FALSE(view.commandsEnabled);
    EXPECT_EQ(view.lockedDown, lockedDownBefore + 1) << "what the unlocked list offered is put away";
}

// first is unlocked when other is opened. Typing first's password, which does not open other,
// brings first back: it is restored once, becomes the data file again with its own password, and
// stays locked with the error line.
TEST_F(SessionTest, RefusedPasswordOfAnOpenedFileKeepsTheOpenFile)
{
    const QString other = makeFile("other.qvkx");
    const QString first = home.file("first.qvkx");
    session.CreateFile(first, QStringLiteral("First1"));
    add(QStringLiteral("Own"));

    ASSERT_TRUE(session.OpenFile(other));
    session.btnOkAClick(QStringLiteral("First1"));
    EXPECT_EQ(view.restored, 1);
    EXPECT_EQ(session.DataFile(), first);
    EXPECT_EQ(session.Store().MasterPassword, "First1");
    EXPECT_TRUE(session.Locked());
    EXPECT_EQ(view.info, "Password is invalid. Please try again");
}

namespace {

// The three values a test writes into a file and reads back from it: the master password, AdminM2,
// and the name of the first entry.
struct Collection
{
    QString password;
    QString adminM2;
    QString entry;
};

// Uses a Session of its own so the fixture's session is untouched. SaveLists runs after AdminM2 is
// set, so the value reaches the file.
void writeCollection(const QString& path, const Collection& collection)
{
    Session writer;
    writer.CreateFile(path, collection.password);
    writer.Store().AdminM2 = collection.adminM2;
    caBlock entry;
    InitBlock(entry);
    entry.name = collection.entry;
    ASSERT_GT(writer.AppendEntry(entry), 0);
    writer.SaveLists();
}

// Reads a file through a fresh Session by setting its data file and loading the lists, with no
// password typed. An empty list gives an empty entry name.
Collection collectionIn(const QString& path)
{
    Session reader;
    reader.Store().SetDataFile(path);
    reader.LoadLists();
    const QVector<EntryRow>& rows = reader.Lists().Rows();
    return {reader.Store().MasterPassword, reader.Store().AdminM2,
            rows.isEmpty() ? QString() : rows.first().name};
}

// Puts another file in the place of the one at the path, as a restore does.
void replaceFile(const QString& path, const QString& by)
{
    // QFile::copy does not overwrite an existing file, so the target is removed first.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::copy(by, path));
}

} // namespace

TEST_F(SessionTest, ARefusedPasswordGoesBackOnlyToAnotherFileThatIsStillThere)
{
    // The ways of arriving at the other values' password page while the earlier file was unlocked;
    // their numbers also name each case's files.
    enum Road
    {
        AnotherFile,
        TheOpenFileReplaced,
        TheOpenFileReplacedOpenedByALink,
        AnotherFileThatWentMeanwhile,
        NoFileOpenBefore,
    };
    const struct
    {
        Road road;
        const char* what;
        // back says whether the refused earlier password should bring the earlier file back.
        bool back;
    } cases[] = {
        {AnotherFile, "another file, still there", true},
        {TheOpenFileReplaced, "the open file, replaced on disk (a restore)", false},
        {TheOpenFileReplacedOpenedByALink, "the open file, replaced, opened by a link to it", false},
        {AnotherFileThatWentMeanwhile, "another file, removed while the password is asked", false},
        {NoFileOpenBefore, "no file was open", false},
    };
    const Collection earlierValues{"Earlier1", "earlier m2", "Earlier entry"};
    const Collection otherValues{"Other1", "other m2", "Other entry"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each road gets files of its own, for example "0-earlier.qvkx" and "0-other.qvkx" for
        // AnotherFile, so the cases never share a file.
        const QString earlier = home.file(QStringLiteral("%1-earlier.qvkx").arg(c.road));
        const QString other = home.file(QStringLiteral("%1-other.qvkx").arg(c.road));
        writeCollection(earlier, earlierValues);
        writeCollection(other, otherValues);
        // The earlier file unlocked, with an admin value of its own changed in memory only.
        ASSERT_TRUE(session.OpenFile(earlier));
        session.btnOkAClick(earlierValues.password);
        ASSERT_FALSE(session.Locked());
        session.Store().AdminM2 = QStringLiteral("kept m2");

        QString opened = other;
        // On both replaced roads the earlier path now holds a copy of other and is opened again,
        // so the same path no longer holds what was unlocked.
        if (c.road == TheOpenFileReplaced || c.road == TheOpenFileReplacedOpenedByALink) {
            replaceFile(earlier, other);
            opened = earlier;
        }
        if (c.road == TheOpenFileReplacedOpenedByALink) {
            opened = home.file(QStringLiteral("%1-link.qvkx").arg(c.road));
            // A symbolic link gives a different path that still leads to the replaced earlier
            // file.
            ASSERT_TRUE(QFile::link(earlier, opened));
        }
        // With the file closed before opening, there is no earlier file to return to.
        if (c.road == NoFileOpenBefore)
            session.CloseFile();
        ASSERT_TRUE(session.OpenFile(opened));
        if (c.road == AnotherFileThatWentMeanwhile) {
            // The earlier file is removed after other is opened, so by the time the password is
            // refused it is gone.
            ASSERT_TRUE(QFile::remove(earlier));
        }

        const int restoredBefore = view.restored;
        // The earlier password never opens the other values' file, so it is refused on every road;
        // only what follows the refusal differs.
        session.btnOkAClick(earlierValues.password);
        EXPECT_TRUE(session.Locked());
        EXPECT_EQ(view.page, pgPassword);
        EXPECT_EQ(view.info, "Password is invalid. Please try again");
        EXPECT_EQ(session.PendingAction(), paNone);
        // restored grows by one only on the road where back is true.
        EXPECT_EQ(view.restored, restoredBefore + (c.back ? 1 : 0));
        // What closing the window now would write.
        session.SaveLists();
        if (c.back) {
            // The earlier file comes back whole, with what it held in memory, and its own password
            // opens it.
            EXPECT_EQ(session.DataFile(), earlier);
            EXPECT_EQ(session.Store().MasterPassword, earlierValues.password);
            EXPECT_EQ(session.Store().AdminM2, "kept m2");
            // After SaveLists the earlier file on disk holds the in-memory "kept m2", and the
            // other file keeps its own values.
            EXPECT_EQ(collectionIn(earlier).password, earlierValues.password);
            EXPECT_EQ(collectionIn(earlier).adminM2, "kept m2");
            EXPECT_EQ(collectionIn(other).password, otherValues.password);
            EXPECT_EQ(collectionIn(other).adminM2, otherValues.adminM2);
            // The restored earlier file opens with its own password and shows its single entry.
            session.btnOkAClick(earlierValues.password);
            EXPECT_FALSE(session.Locked());
            EXPECT_EQ(names(), QStringList{earlierValues.entry});
            continue;
        }
        // Nothing to go back to: the page goes on asking for the opened file's own password,
        // under the opened file's own values, however often the earlier password is typed, and
        // nothing of the earlier file is written into the opened one.
        EXPECT_EQ(session.DataFile(), opened);
        EXPECT_EQ(session.Store().MasterPassword, otherValues.password);
        EXPECT_EQ(session.Store().AdminM2, otherValues.adminM2);
        EXPECT_EQ(collectionIn(opened).password, otherValues.password);
        EXPECT_EQ(collectionIn(opened).adminM2, otherValues.adminM2);
        // Typing the earlier password again changes nothing; only the other values' password
        // unlocks the opened file.
        session.btnOkAClick(earlierValues.password);
        EXPECT_TRUE(session.Locked());
        EXPECT_EQ(session.DataFile(), opened);
        EXPECT_EQ(session.Store().MasterPassword, otherValues.password);
        session.btnOkAClick(otherValues.password);
        EXPECT_FALSE(session.Locked());
        EXPECT_EQ(view.page, pgList);
        EXPECT_EQ(names(), QStringList{otherValues.entry});
        session.SaveLists();
        // Saving after that unlock writes the other values back unchanged, with nothing of the
        // earlier file mixed in.
        const Collection after = collectionIn(opened);
        EXPECT_EQ(after.password, otherValues.password);
        EXPECT_EQ(after.adminM2, otherValues.adminM2);
        EXPECT_EQ(after.entry, otherValues.entry);
    }
}

TEST_F(SessionTest, AFileThatCannotBeReadIsRefusedWithItsNoticeAndLeftAlone)
{
    const QString first = home.file("first.qvkx");
    session.CreateFile(first, QStringLiteral("First1"));
    const QString junk = home.file("junk.qvkx");
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a data file at all");
    file.close();

    // Plain text is not a data file, so OpenFile fails and raises a single notice.
    EXPECT_FALSE(session.OpenFile(junk));
    ASSERT_EQ(view.notices.size(), 1);
    EXPECT_EQ(view.notices[0].line1, "The file could not be read as a Quillaby data file. It was left "
                                     "untouched, and the open file stays open.");
    // The path is expected HTML-escaped in the second line of the notice.
    EXPECT_EQ(view.notices[0].line2, junk.toHtmlEscaped());
    EXPECT_EQ(session.DataFile(), first);
    EXPECT_FALSE(session.Locked());
    // The refused file is read back to show its bytes were not rewritten.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "not a data file at all");
}
