// The backup dialog driven through its controls: the archive of the data file in the typed
// folder, the messages of an empty folder and of a failed backup, [Backup] written at every
// closing, and the drive aids that have no counterpart here.
#include "ToolDialogDriver.h"
#include "platform/IniFile.h"
#include "support/FakeDialogService.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "toolkit/HelpLauncher.h"
#include "toolkit/TvaButton.h"
#include "tools/MruList.h"
#include "tools/backup/TcsToolsBackup.h"
#include "transfer/ZipFixtures.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace testsupport;

namespace {

// Each test gets a fresh temporary home holding a data file and the options file, plus a fake
// dialog service that records every message the dialog would have shown.
class BackupDialogTest : public ::testing::Test
{
protected:
    BackupDialogTest()
    {
        TestApplication();
        // A data file must exist before the dialog opens, since a backup packs this file; its
        // bytes are never inspected.
        QFile file(dataFile());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("QV10 the data file's bytes");
    }

    QString ini() const { return home.file("options.ini"); }
    QString dataFile() const { return home.file("qvk-data.qvkx"); }

    // With the default empty list the dialog sees no removable drives, which the drive-aid test
    // relies on.
    std::unique_ptr<TcsToolsBackup> open(QStringList drives = {})
    {
        auto form = std::make_unique<TcsToolsBackup>(dataFile(), ini(), [drives] { return drives; });
        // A fixed date makes the archive name predictable: 31 December 2009 becomes the "12-31-09"
        // suffix checked by the tests.
        form->Today = [] { return QDate(2009, 12, 31); };
        form->show();
        // The dialog is shown and made active so that typed keys, Esc and F1 reach it.
        QApplication::setActiveWindow(form.get());
        return form;
    }

    // Declared before dialogs, so the temporary home is built first and torn down last.
    TempHome home;
    FakeDialogService dialogs;
};

} // namespace

TEST_F(BackupDialogTest, BackupPacksTheDataFileIntoTheDatedArchiveAndCloses)
{
    // A folder name that looks like markup is shown as it is.
    for (const char* name : {"Save", "<b>x</b> & y"}) {
        SCOPED_TRACE(name);
        // The fake service is shared by both loop passes, so the first pass's message would
        // otherwise count against the second.
        dialogs.messages.clear();
        const QString folder = home.file(name);
        ASSERT_TRUE(QDir().mkpath(folder));
        auto form = open();
        TypeInto(form->edtFilename, folder);
        Click(form->btnOK);

        // Archive name = data file base name + month-day-year of Today + ".zip", so "qvk-data" +
        // "12-31-09" gives "qvk-data12-31-09.zip".
        const QString archive = folder + "/qvk-data12-31-09.zip";
        ASSERT_EQ(dialogs.messages.size(), 1);
        // Only the end of the line is pinned, as "The filename is" plus the full path, so any
        // leading text may change.
        EXPECT_TRUE(AsShown(dialogs.messages[0].line1)
                        .endsWith(QStringLiteral("The filename is \"%1\"").arg(archive)))
            << AsShown(dialogs.messages[0].line1).toStdString();
        // The archive holds exactly one member, named by the data file's base name without its
        // folder.
        EXPECT_EQ(ZipMemberNames(archive), QStringList{"qvk-data.qvkx"});
        // Owner-only from the start: the archive holds every password.
        struct stat status;
        ASSERT_EQ(::stat(QFile::encodeName(archive).constData(), &status), 0);
        // Only the permission bits are compared; 0600 means read and write for the owner and
        // nothing for anyone else.
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        EXPECT_FALSE(form->isVisible());
        // A successful backup stores the typed folder as the last path.
        EXPECT_EQ(IniFile(ini()).ReadString("Backup", "LastPath", ""), folder);
    }
}

TEST_F(BackupDialogTest, AnEmptyFolderIsAskedForAndAFailedBackupKeepsTheDialogOpen)
{
    auto form = open();
    // An empty folder must be refused before any archive is attempted.
    TypeInto(form->edtFilename, QString());
    Click(form->btnOK);
    EXPECT_EQ(ShownLines(dialogs), QStringList{"Please enter a directory"});
    // After the warning the user can still type in the box.
    EXPECT_FALSE(form->edtFilename->lineEdit()->isReadOnly());

    dialogs.messages.clear();
    // The parent folder does not exist, so writing the archive fails with "no such file or
    // directory".
    const QString missing = home.file("missing/<i>folder</i>");
    TypeInto(form->edtFilename, missing);
    Click(form->btnOK);
    EXPECT_EQ(ShownLines(dialogs), QStringList{"Could Not Save Zip File"});
    // Why, in the system's words, and where.
    const QString why = AsShown(dialogs.messages[0].line2);
    EXPECT_TRUE(why.contains(QString::fromLocal8Bit(std::strerror(ENOENT)))) << why.toStdString();
    EXPECT_TRUE(why.contains(missing + "/qvk-data12-31-09.zip")) << why.toStdString();
    EXPECT_TRUE(form->isVisible());
    // The failed backup created nothing, not even the missing parent folder.
    EXPECT_TRUE(QDir(home.file("missing")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    // The user corrects the folder in the box, key by key, and backs up.
    ASSERT_NE(form->edtFilename->lineEdit(), nullptr);
    form->edtFilename->setFocus();
    QTest::keyClick(form->edtFilename->lineEdit(), Qt::Key_End);
    // One Backspace per character of the appended part, which leaves the home path and its
    // trailing slash in the box.
    for (int i = 0; i < QStringLiteral("missing/<i>folder</i>").size(); ++i)
        QTest::keyClick(form->edtFilename->lineEdit(), Qt::Key_Backspace);
    QTest::keyClicks(form->edtFilename->lineEdit(), QStringLiteral("Save"));
    EXPECT_EQ(form->edtFilename->currentText(), home.file("Save"));
    // The folder is created only after typing, so the box text is checked on its own first.
    ASSERT_TRUE(QDir().mkpath(home.file("Save")));
    dialogs.messages.clear();
    // The same dialog that failed can now succeed and close.
    Click(form->btnOK);
    EXPECT_TRUE(QFileInfo::exists(home.file("Save/qvk-data12-31-09.zip")));
    EXPECT_FALSE(form->isVisible());
}

TEST_F(BackupDialogTest, TheStoredListIsShownAndWrittenBackHoweverTheDialogCloses)
{
    {
        // The block ends before the dialog opens, so the stored list is already in the file when
        // the dialog reads it.
        IniFile file(ini());
        file.WriteString("Backup", "LastPath", "/media/stick/");
        file.WriteInteger("Backup", "IniFileCount", 2);
        file.WriteString("Backup", "LastPath0", "/media/stick/");
        file.WriteString("Backup", "LastPath1", "/mnt/nas/");
    }
    {
        auto form = open();
        EXPECT_EQ(form->edtFilename->currentText(), QStringLiteral("/media/stick/"));
        // The list is rebuilt from LastPath0 and LastPath1 in that order.
        EXPECT_EQ(MruList::Items(form->edtFilename), (QStringList{"/media/stick/", "/mnt/nas/"}));
        TypeInto(form->edtFilename, QStringLiteral("/srv/other/"));
        // Esc closes without a backup, yet the typed folder is still written as LastPath.
        PressEsc(form.get());
        EXPECT_FALSE(form->isVisible());
    }
    const IniFile written(ini());
    EXPECT_EQ(written.ReadString("Backup", "LastPath", ""), QStringLiteral("/srv/other/"));
    // The dialog never adds to the list.
    EXPECT_EQ(written.ReadInteger("Backup", "IniFileCount", 0), 2);
    EXPECT_EQ(written.ReadString("Backup", "LastPath1", ""), QStringLiteral("/mnt/nas/"));
}

TEST_F(BackupDialogTest, TheDriveAidsAreDisabledWithAHintAndTheRemovableDrivesAreListed)
{
    auto none = open();
    EXPECT_FALSE(none->btnMap->isEnabled());
    EXPECT_FALSE(none->btnFormat->isEnabled());
    EXPECT_TRUE(none->btnMap->toolTip().contains(QStringLiteral("Not available on this system")));
    EXPECT_TRUE(none->btnFormat->toolTip().contains(QStringLiteral("Not available on this system")));
    // With no drives the combo shows a placeholder and is disabled so it cannot be picked.
    EXPECT_EQ(none->cbCombo->currentText(), QStringLiteral("No Drives"));
    EXPECT_FALSE(none->cbCombo->isEnabled());

    auto two = open({"/media/ann/STICK", "/media/ann/CARD"});
    EXPECT_TRUE(two->cbCombo->isEnabled());
    // The first listed drive is preselected.
    EXPECT_EQ(two->cbCombo->currentText(), QStringLiteral("/media/ann/STICK"));
    EXPECT_EQ(two->cbCombo->count(), 2);
}

TEST_F(BackupDialogTest, F1OpensNoHelpTopic)
{
    // An empty help folder: any topic asked for would bring the missing-help notice.
    SetHelpFolder(home.file("help"));
    auto form = open();
    // F1 goes to whichever widget has focus, or to the dialog itself if none does.
    QWidget* target = form->focusWidget() ? form->focusWidget() : form.get();
    QTest::keyPress(target, Qt::Key_F1);
    QTest::keyRelease(target, Qt::Key_F1);
    // The help folder is reset before checking, so later tests are not affected.
    SetHelpFolder(QString());
    EXPECT_TRUE(dialogs.messages.isEmpty());
    EXPECT_TRUE(form->isVisible());
}
