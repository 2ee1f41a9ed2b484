/*
 * Tests the checks a new-file page makes before a file is created or opened: password length and
 * match, the create page's order of checks and its switch to opening a file that already exists,
 * the open page and its demo choice, the recent-file lists kept in an INI file, and the copy of
 * the database template into the data file. The page checks return a verdict with an accepted
 * flag, a notice, the box to focus and, once accepted, a mode and the trimmed file name. The tests
 * compare each notice with the exact text the user sees.
 */
#include "main/FileNewRules.h"

#include "platform/IniFile.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// The exact notices the checks give, so a test fails if a word of them changes.
const QString TooShort = QStringLiteral("Password needs to be 4 characters minimum.");
const QString TooLong = QStringLiteral("Password needs to be 16 characters maximum.");
const QString Mismatch = QStringLiteral("Both Passwords don't match. Please reenter your password");
const QString NoName = QStringLiteral("Please enter Filename");
const QString NoFolder = QStringLiteral("Please enter valid Directory Name");

// Writes the bytes over anything the file held; a failed ASSERT ends only this helper, so the test
// itself goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(FileNewRules, NewPasswordRules)
{
    struct Case
    {
        QString pass;
        QString repeat;
        QString notice;
    };
    const QString sixteen(16, QLatin1Char('x'));
    const QString seventeen(17, QLatin1Char('x'));
    // Each case pairs the two boxes with the expected notice, empty where the pair is accepted;
    // the limits are 4 and 16 characters, so "abcd" and sixteen pass while "abc" and seventeen
    // fail.
    const Case cases[] = {
        {"", "", TooShort},
        {"abc", "abc", TooShort},
        {"abc", "xyz", TooShort}, // length is checked before the match
        {"abcd", "abcd", ""},
        {" ab ", " ab ", ""}, // blanks count: nothing is trimmed
        {sixteen, sixteen, ""},
        {seventeen, seventeen, TooLong},
        {seventeen, "other", TooLong},
        {"abcd", "abce", Mismatch},
        {"abcd", "ABCD", Mismatch},
        {"abcd", "abcd ", Mismatch},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckNewPassword(c.pass, c.repeat), c.notice) << c.pass.toStdString();
}

TEST(FileNewRules, CreatePageChecksInOrder)
{
    TempHome home;
    const QString target = home.file("new.qvkx");
    struct Case
    {
        QString path;
        QString pass;
        QString repeat;
        QString notice;
        FileNewFocus focus;
    };
    // The path is checked before the passwords: a missing folder with empty passwords still gets
    // NoFolder and focus on DbPath, and a path of blanks only counts as no name at all.
    const Case cases[] = {
        {"", "abcd", "abcd", NoName, FileNewFocus::DbPath},
        {"   ", "abcd", "abcd", NoName, FileNewFocus::DbPath},
        {"new.qvkx", "abcd", "abcd", NoFolder, FileNewFocus::DbPath}, // no folder part at all
        {home.file("missing/new.qvkx"), "abcd", "abcd", NoFolder, FileNewFocus::DbPath},
        {home.file("missing/new.qvkx"), "", "", NoFolder, FileNewFocus::DbPath},
        {target, "abc", "abc", TooShort, FileNewFocus::NewPassword},
        {target, QString(17, 'p'), QString(17, 'p'), TooLong, FileNewFocus::NewPassword},
        {target, "abcd", "abcx", Mismatch, FileNewFocus::NewPassword},
    };
    for (const Case& c : cases) {
        const FileNewVerdict verdict = CheckCreatePage(c.path, c.pass, c.repeat);
        SCOPED_TRACE(c.path.toStdString() + " / " + c.pass.toStdString());
        EXPECT_FALSE(verdict.accepted);
        EXPECT_EQ(verdict.notice, c.notice);
        EXPECT_EQ(verdict.focus, c.focus);
    }

    // Accepted at both length limits, 4 and 16; the path with blanks around it comes back as
    // target, with mode fnmCreate.
    for (const QString& pass : {QString("abcd"), QString(16, 'p')}) {
        const FileNewVerdict verdict = CheckCreatePage("  " + target + " ", pass, pass);
        EXPECT_TRUE(verdict.accepted);
        EXPECT_EQ(verdict.mode, fnmCreate);
        EXPECT_EQ(verdict.fileName, target) << "the checked, trimmed path is handed on";
        EXPECT_TRUE(verdict.notice.isEmpty());
    }
}

TEST(FileNewRules, CreatePageOpensAnExistingFileInsteadOfReplacingIt)
{
    TempHome home;
    // The angle brackets in the name show whether the notice escapes it.
    const QString existing = home.file("a<b>.qvkx");
    writeFile(existing, "kept");

    // The passwords are irrelevant for a file that is opened with its own.
    for (const QString& pass : {QString(), QString("abcd")}) {
        // Even the empty pair is accepted here, which the create rules above would refuse as too
        // short, because the file is opened in mode fnmOpen rather than created.
        const FileNewVerdict verdict = CheckCreatePage(existing, pass, pass);
        EXPECT_TRUE(verdict.accepted);
        EXPECT_EQ(verdict.mode, fnmOpen);
        EXPECT_EQ(verdict.fileName, existing);
        EXPECT_TRUE(verdict.notice.contains("already exists")) << verdict.notice.toStdString();
        // Message lines are HTML: the file name must not turn into markup.
        EXPECT_TRUE(verdict.notice.contains("a&lt;b&gt;.qvkx")) << verdict.notice.toStdString();
        EXPECT_FALSE(verdict.notice.contains("<b>"));
    }
}

TEST(FileNewRules, OpenPage)
{
    // True picks opening a file by its path; false picks the demo.
    const FileNewVerdict blank = CheckOpenPage(true, "  ");
    EXPECT_FALSE(blank.accepted);
    EXPECT_EQ(blank.notice, NoName);
    EXPECT_EQ(blank.focus, FileNewFocus::OpenPath);

    const FileNewVerdict open = CheckOpenPage(true, " /data/my.qvkx ");
    EXPECT_TRUE(open.accepted);
    EXPECT_EQ(open.mode, fnmOpen);
    EXPECT_EQ(open.fileName, "/data/my.qvkx");
    EXPECT_TRUE(open.notice.isEmpty());

    // The demo choice tests nothing, not even the path box.
    const FileNewVerdict demo = CheckOpenPage(false, "");
    EXPECT_TRUE(demo.accepted);
    EXPECT_EQ(demo.mode, fnmDemo);
    EXPECT_TRUE(demo.notice.isEmpty());
}

TEST(FileNewRules, RecentFilesKeepSixteenAndLeaveOtherKeys)
{
    TempHome home;
    const QString iniPath = home.file("options.ini");
    IniFile ini(iniPath);
    // Twenty old entries under keys 0 to 19, and one in the open section, to show what a write
    // replaces and what it leaves.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(ini.WriteString(RecentCreateSection, QString::number(i), QString("/old/%1.qvkx").arg(i)));
    ASSERT_TRUE(ini.WriteString(RecentOpenSection, "0", "/open/kept.qvkx"));

    QStringList items;
    for (int i = 0; i < 17; ++i)
        items << QString("/new/%1.qvkx").arg(i);
    // Seventeen items are given, but only keys 0 to 15 are written; key 16 keeps its old value,
    // and keys 17 to 19 are not removed.
    ASSERT_TRUE(WriteRecentFiles(iniPath, RecentCreateSection, items));

    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(ini.ReadString(RecentCreateSection, QString::number(i), ""), items.at(i));
    EXPECT_EQ(ini.ReadString(RecentCreateSection, "16", ""), "/old/16.qvkx")
        << "the 17th item is not written";
    EXPECT_EQ(ini.ReadString(RecentCreateSection, "19", ""), "/old/19.qvkx");
    EXPECT_EQ(ini.ReadString(RecentOpenSection, "0", ""), "/open/kept.qvkx");

    // Reading gives 20 paths: the 16 new ones, then the old ones under keys 16 to 19 that the
    // write left in place.
    const QStringList read = ReadRecentFiles(iniPath, RecentCreateSection);
    ASSERT_EQ(read.size(), 20);
    EXPECT_EQ(read.mid(0, 16), items.mid(0, 16));
    EXPECT_EQ(read.at(16), "/old/16.qvkx");
}

TEST(FileNewRules, RecentFilesReadInFileOrderAndSkipEmptyValues)
{
    TempHome home;
    const QString iniPath = home.file("options.ini");
    // Keys come in file order 3, 0, 1, 7, not sorted by number; key 1 is empty and skipped, and
    // the value after the first '=' is kept whole, so "/d=e.qvkx" survives.
    writeFile(iniPath, "[FileNew]\n3=/c.qvkx\n0=/a.qvkx\n1=\n7=/d=e.qvkx\n[FileOpen]\n0=/o.qvkx\n");
    EXPECT_EQ(ReadRecentFiles(iniPath, RecentCreateSection),
              QStringList({"/c.qvkx", "/a.qvkx", "/d=e.qvkx"}));
    EXPECT_EQ(ReadRecentFiles(iniPath, RecentOpenSection), QStringList({"/o.qvkx"}));
    // An INI file that does not exist gives an empty list, not an error.
    EXPECT_TRUE(ReadRecentFiles(home.file("absent.ini"), RecentOpenSection).isEmpty());
}

TEST(FileNewRules, TemplateCopyReplacesTheTargetAndLeavesItToItsOwner)
{
    TempHome home;
    const QString templatePath = home.file("default.qvd");
    const QString target = home.file("qvk-data.qvkx");
    writeFile(templatePath, "template bytes");
    writeFile(target, "older file");
    // The target is made read-only for its owner, so the copy must replace a file its owner could
    // not write.
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadGroup));

    EXPECT_EQ(CopyDataFileTemplate(templatePath, target), QString());
    QFile copy(target);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), "template bytes");
    // Every permission bit besides owner read and write; among the checked bits the copy must have
    // just ReadOwner and WriteOwner, readable and writable by its owner alone.
    const QFileDevice::Permissions others =
        QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(copy.permissions() & (QFileDevice::ReadOwner | QFileDevice::WriteOwner | others),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(FileNewRules, TemplateCopyFailuresSayWhyAndKeepTheTarget)
{
    TempHome home;
    const QString target = home.file("qvk-data.qvkx");
    writeFile(target, "older file");
    // A missing template gives a notice about the template, and the older target keeps its bytes.
    EXPECT_EQ(CopyDataFileTemplate(home.file("absent.qvd"), target),
              "The database template does not exist, so no data file can be created.");
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "older file");

    writeFile(home.file("default.qvd"), "template bytes");
    // A target in a folder that does not exist fails with the notice naming the target, and
    // nothing is created there.
    const QString unreachable = home.file("no-such-folder/qvk-data.qvkx");
    EXPECT_EQ(CopyDataFileTemplate(home.file("default.qvd"), unreachable),
              "File Setup Issue: The directory or file " + unreachable +
                  " is read only or you do not have rights to access this directory.");
    EXPECT_FALSE(QFile::exists(unreachable));
}

TEST(FileNewRules, ATemplateCopyThatFailsPartWayKeepsTheOldFile)
{
    TempHome home;
    const QString target = home.file("qvk-data.qvkx");
    writeFile(target, "older file");
    // Something of the template's name that cannot be copied: the copy fails after the checks.
    ASSERT_TRUE(QDir().mkdir(home.file("default.qvd")));
    // A folder passes as a template that exists but cannot be copied as a file, and the notice is
    // the same one an unwritable target gets.
    EXPECT_EQ(CopyDataFileTemplate(home.file("default.qvd"), target),
              "File Setup Issue: The directory or file " + target +
                  " is read only or you do not have rights to access this directory.");
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << "the old file was deleted before the copy";
    EXPECT_EQ(kept.readAll(), "older file");
    // Only the old data file is left in the home folder, hidden files included: no partial or
    // temporary copy remains.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"qvk-data.qvkx"});
}
