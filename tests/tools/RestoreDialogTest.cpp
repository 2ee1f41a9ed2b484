// The restore dialog driven through its controls: a backup restored byte for byte, the overwrite
// question answered in its own message box with each of its four answers, the messages of empty
// boxes and of an archive without data files, the target choices, [Restore], and the open data
// file that is asked about and opened again after it was replaced.
#include "ToolDialogDriver.h"
#include "app/Session.h"
#include "platform/IniFile.h"
#include "store/Settings.h"
#include "support/FakeDialogService.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "toolkit/TvaButton.h"
#include "tools/MruList.h"
#include "tools/restore/TcsToolsRestore.h"
#include "tools/transfer/BackupArchive.h"
#include "transfer/ZipFixtures.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Each test gets its own TempHome and FakeDialogService. They are members, so they are built
// before the constructor body runs, and target() can already use home there. Both go away when the
// test ends.
class RestoreDialogTest : public ::testing::Test
{
protected:
    RestoreDialogTest()
    {
        TestApplication();
        // The target folder exists, empty, before any test runs. Tests that write old files into
        // it need it to exist. Tests that check its listing for nothing restored need it to start
        // empty.
        QDir().mkpath(target());
    }

    QString ini() const { return home.file("options.ini"); }
    QString target() const { return home.file("target"); }

    // The dialog gets the given data file (an empty path by default) and the fixture's ini file.
    // It is shown and made the active window so that typed keys and clicks reach it. The caller
    // owns it, so in a loop each round's dialog is destroyed before the next one opens.
    std::unique_ptr<TcsToolsRestore> open(const QString& dataFile = QString())
    {
        auto form = std::make_unique<TcsToolsRestore>(dataFile, ini());
        form->show();
        QApplication::setActiveWindow(form.get());
        return form;
    }

    // Types the archive and the folder and clicks "Restore".
    static void restore(TcsToolsRestore& form, const QString& archive, const QString& folder)
    {
        TypeInto(form.edtFilename, archive);
        // Choosing the "Hd" target is what enables the folder box. The other two choices disable
        // it, so typing into it before this click could go nowhere.
        Click(form.lblHd);
        TypeInto(form.edtDir, folder);
        Click(form.btnRestore);
    }

    TempHome home;
    FakeDialogService dialogs;
};

} // namespace

// The data file is "QV10" followed by every byte value from 0 to 255. Any byte changed on the way
// through the archive shows in the final comparison. The target starts empty, so there is nothing
// to ask about, no notice, and the dialog closes.
TEST_F(RestoreDialogTest, ABackupIsRestoredByteForByteWithoutAQuestion)
{
    const QString dataFile = home.file("qvk-data.qvkx");
    QByteArray bytes("QV10");
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    WriteBytes(dataFile, bytes);
    const BackupResult backup = BackupArchive::BackUp(home.path(), dataFile, QDate(2026, 12, 13));
    ASSERT_TRUE(backup.saved);

    auto form = open();
    // The answerer is given no answers, so any question asked would be recorded and fail the check
    // below.
    QuestionAnswerer questions({});
    restore(*form, backup.archive, target());
    EXPECT_TRUE(questions.asked.isEmpty());
    EXPECT_TRUE(ShownLines(dialogs).isEmpty());
    EXPECT_EQ(ReadBytes(target() + "/qvk-data.qvkx"), bytes);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(RestoreDialogTest, TheOverwriteQuestionsFourAnswers)
{
    const QString archive = home.file("two.zip");
    MakeZip(archive, {{"a.qvkx", "new a"}, {"b.qvkx", "new b"}});
    const struct
    {
        QList<QMessageBox::StandardButton> answers;
        int questions;
        QByteArray a;
        QByteArray b;
    } cases[] = {
        {{QMessageBox::Yes, QMessageBox::No}, 2, "new a", "old b"},
        {{QMessageBox::No, QMessageBox::Yes}, 2, "old a", "new b"},
        {{QMessageBox::NoToAll}, 1, "old a", "old b"},
        {{QMessageBox::YesToAll}, 1, "new a", "new b"},
    };
    for (const auto& c : cases) {
        // The first answer differs in every case, so it is enough to tell failing rounds apart.
        SCOPED_TRACE(c.answers.first());
        // The old contents are written again every round, because the round before may have
        // replaced them.
        WriteBytes(target() + "/a.qvkx", "old a");
        WriteBytes(target() + "/b.qvkx", "old b");
        auto form = open();
        QuestionAnswerer questions(c.answers);
        restore(*form, archive, target());
        ASSERT_EQ(questions.asked.size(), c.questions);
        // The first question names a.qvkx, the first member put into the archive.
        EXPECT_TRUE(questions.asked.first().contains(target() + "/a.qvkx"));
        EXPECT_EQ(ReadBytes(target() + "/a.qvkx"), c.a);
        EXPECT_EQ(ReadBytes(target() + "/b.qvkx"), c.b);
        EXPECT_FALSE(form->isVisible());
    }
}

// Three restores each miss one thing: the archive name, the folder name, or a .qvkx member. Each
// gives exactly one notice line, in that order, and none closes the dialog or writes into the
// target.
TEST_F(RestoreDialogTest, EmptyBoxesAndAnArchiveWithoutDataFilesAreReportedAndTheDialogStays)
{
    const QString noData = home.file("photos.zip");
    MakeZip(noData, {{"photo.jpg", "jpeg"}, {"notes.txt", "text"}});
    auto form = open();
    EXPECT_TRUE(form->lblHd->isChecked());
    EXPECT_TRUE(form->edtDir->isEnabled());
    EXPECT_TRUE(form->edtDir->currentText().isEmpty());
    // The restore path box shows the product's documents folder from the start.
    EXPECT_EQ(form->edtRestorePath->text(), GetProductDocumentsDir());

    restore(*form, QString(), target());
    restore(*form, noData, QString());
    restore(*form, noData, target());
    ASSERT_EQ(ShownLines(dialogs).size(), 3);
    EXPECT_EQ(ShownLines(dialogs).at(0), QStringLiteral("Please enter a filename"));
    EXPECT_EQ(ShownLines(dialogs).at(1), QStringLiteral("Please enter a Directory Name"));
    EXPECT_TRUE(ShownLines(dialogs).at(2).contains(QStringLiteral("holds no data file")));
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(QDir(target()).entryList(QDir::Files).isEmpty());

    // Either product choice leaves the folder box out and restores into the product's folder.
    Click(form->lblDoc);
    EXPECT_FALSE(form->edtDir->isEnabled());
    Click(form->lblA);
    EXPECT_FALSE(form->edtDir->isEnabled());
}

// The browse buttons' pickers are replaced by lambdas. "/backups/A.zip" is picked twice but listed
// once. It differs from "/backups/a.zip" only in case and still counts as a second entry, so the
// count is 2. The ini file is read only after the block, once the dialog has been closed with Esc
// and destroyed.
TEST_F(RestoreDialogTest, ThePickedArchiveAndFolderJoinTheirListsWhichAreStoredAtClosing)
{
    {
        auto form = open();
        form->ChooseArchive = [] { return QStringLiteral("/backups/a.zip"); };
        form->ChooseFolder = [] { return QStringLiteral("/data/restored"); };
        Click(form->edtFilenameAltButton);
        form->ChooseArchive = [] { return QStringLiteral("/backups/A.zip"); };
        Click(form->edtFilenameAltButton);
        Click(form->edtFilenameAltButton);
        Click(form->edtDirAltButton);
        EXPECT_EQ(form->edtFilename->currentText(), QStringLiteral("/backups/A.zip"));
        EXPECT_EQ(form->edtDir->currentText(), QStringLiteral("/data/restored"));
        PressEsc(form.get());
    }
    const IniFile written(ini());
    // LastPath holds the current archive. LastPath1 holds the newer of the two names, so the list
    // is stored oldest first: index 0 holds a.zip and index 1 holds A.zip.
    EXPECT_EQ(written.ReadString("Restore", "LastPath", ""), QStringLiteral("/backups/A.zip"));
    EXPECT_EQ(written.ReadInteger("Restore", "IniRestoreFileCount", 0), 2);
    EXPECT_EQ(written.ReadString("Restore", "LastPath1", ""), QStringLiteral("/backups/A.zip"));
    EXPECT_EQ(written.ReadString("Restore", "IniLastPathDir0", ""), QStringLiteral("/data/restored"));

    auto again = open();
    EXPECT_EQ(again->edtFilename->currentText(), QStringLiteral("/backups/A.zip"));
    EXPECT_EQ(MruList::Items(again->edtFilename), (QStringList{"/backups/a.zip", "/backups/A.zip"}));
    EXPECT_EQ(MruList::Items(again->edtDir), QStringList{"/data/restored"});
    // The folder's list comes back on reopening, but the folder box itself starts empty, unlike
    // the archive box.
    EXPECT_TRUE(again->edtDir->currentText().isEmpty());
}

TEST_F(RestoreDialogTest, TheOpenDataFileIsAskedAboutAndOpenedAgainAfterItWasReplaced)
{
    // The archive holds another data file of the same name, with its own password.
    const QString other = home.file("other/data.qvkx");
    QDir().mkpath(home.file("other"));
    {
        // The writer lives in its own block so its session has ended before its file's bytes are
        // read into the archive.
        Session writer;
        writer.CreateFile(other, QStringLiteral("Other1"));
    }
    const QString archive = home.file("data.zip");
    MakeZip(archive, {{"data.qvkx", ReadBytes(other)}});

    // The open session's file has the same name as the archive's member, so restoring into
    // target() replaces the file that is open.
    const QString open = target() + "/data.qvkx";
    Session session;
    session.CreateFile(open, QStringLiteral("Secret1"));
    ASSERT_FALSE(session.Locked());

    QuestionAnswerer questions({QMessageBox::Yes});
    // ShowRestore runs the dialog modally. ModalAnswerer gets the dialog once it shows and drives
    // the restore from inside that modal loop, counting how often it ran in seen.
    ModalAnswerer<TcsToolsRestore> user([&](TcsToolsRestore* form) { restore(*form, archive, target()); });
    ShowRestore(session, open, ini());

    ASSERT_EQ(user.seen, 1);
    ASSERT_EQ(questions.asked.size(), 1);
    EXPECT_TRUE(questions.asked.first().contains(QStringLiteral("the data file that is open")));
    EXPECT_EQ(ReadBytes(open), ReadBytes(other));
    // Opened again: its own password is asked for.
    EXPECT_TRUE(session.Locked());
    EXPECT_EQ(session.Page(), pgPassword);
    EXPECT_EQ(session.PendingAction(), paOpenFile);
    // After the reopen, the store holds the replaced file's password, "Other1", not the one the
    // session was created with.
    EXPECT_EQ(session.Store().MasterPassword, QStringLiteral("Other1"));
}

TEST_F(RestoreDialogTest, RefusedMembersAreToldWithWhyAndTheOthersRestored)
{
    // A folder name that looks like markup is shown as it is.
    const QString folder = home.file("<b>x</b> & y");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString archive = home.file("mixed.zip");
    // "../bad.qvkx" would land one level above the folder, which is directly under home. That is
    // why the check below looks for home's bad.qvkx.
    MakeZip(archive, {{"../bad.qvkx", "B"}, {"good.qvkx", "G"}});
    auto form = open();
    restore(*form, archive, folder);

    ASSERT_EQ(dialogs.messages.size(), 1);
    const QString shown = AsShown(dialogs.messages[0].line1);
    // One notice carries both the refused member with its reason and the restored files with their
    // full paths. The dialog closes because something was restored.
    EXPECT_TRUE(shown.contains(QStringLiteral("\"../bad.qvkx\" (a path leading out of the folder")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("The others were restored: \"%1/good.qvkx\"").arg(folder)))
        << shown.toStdString();
    EXPECT_EQ(ReadBytes(folder + "/good.qvkx"), QByteArray("G"));
    EXPECT_FALSE(QFileInfo::exists(home.file("bad.qvkx")));
    EXPECT_FALSE(form->isVisible());
}

TEST_F(RestoreDialogTest, AnArchiveThatWouldFillTheDiskIsRefusedAndTheDialogStays)
{
    const QString bomb = home.file("bomb.zip");
    // The member is 64 << 20 bytes, which is 64 MiB of zero bytes.
    MakeZip(bomb, {{"bomb.qvkx", QByteArray(64 << 20, '\0')}});
    auto form = open();
    restore(*form, bomb, target());
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(AsShown(dialogs.messages[0].line1).contains(QStringLiteral("nothing was restored")));
    // The listing includes hidden entries, so no half-written or temporary file may be left in the
    // target either.
    EXPECT_TRUE(QDir(target()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->btnRestore->isEnabled());
}

TEST_F(RestoreDialogTest, CancelStopsTheRestoreAndLeavesTheFileAsItWas)
{
    // A fixed seed of 5 gives the same 1 MiB of bytes on every run.
    QByteArray big(1 << 20, Qt::Uninitialized);
    QRandomGenerator generator(5);
    for (char& b : big)
        b = static_cast<char>(generator.bounded(256));
    const QString archive = home.file("big.zip");
    MakeZip(archive, {{"big.qvkx", big}});
    WriteBytes(target() + "/big.qvkx", "old");

    auto form = open();
    EXPECT_FALSE(form->btnCancel->isVisible());
    EXPECT_FALSE(form->pbProgress->isVisible());
    // The restoring thread waits while the progress is shown, so the click counts before the
    // next piece is written.
    int clicks = 0;
    // The handler runs while the restore is under way. Every positive value raises clicks, but
    // only the first one clicks Cancel. If two positive values arrived, for example 10 and then
    // 20, clicks would end at 2 and the check after the restore would fail.
    QObject::connect(form->pbProgress, &QProgressBar::valueChanged, form.get(), [&](int value) {
        if (value > 0 && clicks++ == 0) {
            EXPECT_TRUE(form->btnCancel->isVisible());
            EXPECT_FALSE(form->btnRestore->isEnabled());
            Click(form->btnCancel);
        }
    });
    {
        // The answerer lives in a block so it stops answering when this restore is done. The
        // second run gets its own.
        QuestionAnswerer questions({QMessageBox::Yes});
        restore(*form, archive, target());
    }

    EXPECT_EQ(clicks, 1) << "the progress moved once before the cancel took";
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_TRUE(AsShown(dialogs.messages[0].line1).contains(QStringLiteral("cancelled")));
    EXPECT_EQ(ReadBytes(target() + "/big.qvkx"), QByteArray("old"));
    // The listing includes hidden entries, so the cancelled restore must leave nothing beside the
    // old file.
    EXPECT_EQ(QDir(target()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"big.qvkx"});
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->btnCancel->isVisible());
    EXPECT_TRUE(form->btnRestore->isEnabled());

    // Restored whole when let run.
    dialogs.messages.clear();
    // The old file is still there, so the overwrite question comes again and is answered Yes. Run
    // to its end, the restore gives no notice and closes the dialog.
    QuestionAnswerer again({QMessageBox::Yes});
    Click(form->btnRestore);
    EXPECT_EQ(ReadBytes(target() + "/big.qvkx"), big);
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_FALSE(form->isVisible());
}
