/*
 * Tests IniFile, which reads and writes profile-style sections and keys, and EnsureUnicodeFile,
 * using real files in a temporary home. On reading, names match without regard to case or
 * surrounding spaces, only the first section of a given name counts, and a value runs from the
 * first '='. Each write must keep the file's encoding (UTF-8 with or without a byte order mark, or
 * UTF-16LE), its line breaks and every line it does not touch. A missing file is created as
 * UTF-16LE. The AllWrites table runs every kind of write, including one through UserRegistry,
 * through a link, a file size limit and a full file system: the old file must survive intact.
 */
#include "platform/IniFile.h"

#include "platform/UserRegistry.h"
#include "support/FullDisk.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Produces the exact bytes of a UTF-16LE file: the FF FE byte order mark followed by the text in
// little-endian UTF-16.
QByteArray utf16le(const QString& text)
{
    QStringEncoder encoder(QStringConverter::Utf16LE);
    return QByteArray("\xFF\xFE", 2) + encoder(text);
}

class IniFileTest : public ::testing::Test
{
protected:
    QString file(const QString& name = QStringLiteral("settings.ini")) const { return home.file(name); }

    // Both writes are asserted, so a short write fails the test instead of leaving behind a
    // partial input file.
    void writeBytes(const QString& path, const QByteArray& bytes) const
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), bytes.size());
    }

    // A file that cannot be opened reads as an empty array, so a missing file compares equal to
    // empty content.
    QByteArray readBytes(const QString& path) const
    {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return {};
        return in.readAll();
    }

    testsupport::TempHome home;
};

// Each line is a trap: a key before any section, spaces around a name and a value, an empty value,
// a value that holds '=', a line with no '=', a commented key, a bracketed name with spaces, and a
// second section whose name differs only in case.
const char* const MixedFile = "; settings of the program\n"
                              "orphan=before any section\n"
                              "[General]\n"
                              "  Name =  Some Value  \n"
                              "Empty=\n"
                              "Equation=a=b\n"
                              "NoEquals\n"
                              ";Commented=1\n"
                              "\n"
                              "[ spaced ]\n"
                              "k=v\n"
                              "[general]\n"
                              "Name=later section of the same name\n"
                              "Only=in the later section\n";

struct ReadCase
{
    const char* section;
    const char* key;
    const char* expected;
};

TEST_F(IniFileTest, ReadsValuesAsTheProfileFunctionsDo)
{
    writeBytes(file(), MixedFile);
    const IniFile ini(file());
    // Only the first [General] is read, so a key found only in the later [general] gives the
    // default. The orphan key cannot be reached even with an empty section name, and commented or
    // '='-less lines are not keys.
    const ReadCase cases[] = {
        {"General", "Name", "Some Value"},
        {"GENERAL", "name", "Some Value"},
        {"  General ", " Name ", "Some Value"},
        {"General", "Empty", ""},
        {"General", "Equation", "a=b"},
        {"General", "NoEquals", "<default>"},
        {"General", "Commented", "<default>"},
        {"General", ";Commented", "<default>"},
        {"spaced", "k", "v"},
        {"General", "Only", "<default>"},
        {"", "orphan", "<default>"},
        {"Missing", "Name", "<default>"},
        {"General", "Missing", "<default>"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), QString::fromUtf8(c.expected));
    }
}

TEST_F(IniFileTest, ReadsIntegersAsDelphiDoesAndFallsBackToTheDefault)
{
    // Integers are accepted as decimal with a sign, or as hex with a '$', '0x' or '0X' prefix. Hex
    // is read as a 32-bit pattern, so $FFFFFFFF gives -1, while -$10 negates 16. Anything outside
    // 32 bits, or with trailing text, a fraction, a bare prefix, a word or a non-ASCII digit,
    // gives the default 99.
    const struct
    {
        const char* text;
        int expected;
    } cases[] = {
        {"42", 42},
        {"-7", -7},
        {"+5", 5},
        {"$1F", 31},
        {"0x1f", 31},
        {"0X10", 16},
        {"$FFFFFFFF", -1},
        {"-$10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", 99},
        {"$100000000", 99},
        {"12abc", 99},
        {"abc", 99},
        {"1.5", 99},
        {"", 99},
        {"$", 99},
        {"0x", 99},
        {"-", 99},
        {"true", 99},
        {"\xD9\xA3", 99}, // an Arabic-Indic digit is no digit here
    };
    IniFile ini(file());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each text is first stored through WriteString, so the read goes through the file itself.
        ASSERT_TRUE(ini.WriteString("Numbers", "value", QString::fromUtf8(c.text)));
        EXPECT_EQ(ini.ReadInteger("Numbers", "value", 99), c.expected);
    }
    EXPECT_EQ(ini.ReadInteger("Numbers", "missing", -3), -3);
}

TEST_F(IniFileTest, ReadsBooleansAsNonZeroIntegers)
{
    // A value is true when it reads as a non-zero integer. Text that is no integer, such as "true"
    // or "", gives back whatever default was passed.
    const struct
    {
        const char* text;
        bool whenDefaultFalse;
        bool whenDefaultTrue;
    } cases[] = {
        {"1", true, true}, {"0", false, false},   {"-1", true, true},
        {"2", true, true}, {"true", false, true}, {"", false, true},
    };
    IniFile ini(file());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(ini.WriteString("Checks", "flag", c.text));
        EXPECT_EQ(ini.ReadBool("Checks", "flag", false), c.whenDefaultFalse);
        EXPECT_EQ(ini.ReadBool("Checks", "flag", true), c.whenDefaultTrue);
    }
}

TEST_F(IniFileTest, CreatesAMissingFileAsUtf16WithByteOrderMark)
{
    IniFile ini(file());
    ASSERT_TRUE(ini.WriteString("data", "lastfile", QStringLiteral("/home/ü/Документы/qvk-data.qvkx")));
    ASSERT_TRUE(ini.WriteInteger("Checks", "Count", -12));
    ASSERT_TRUE(ini.WriteBool("Checks", "StartMinimized", true));
    ASSERT_TRUE(ini.WriteBool("Checks", "DontTrack", false));

    // A new file gets CR LF line breaks and sections in the order they were first written.
    // Booleans are stored as 1 and 0, and non-ASCII text round-trips even when read with the
    // section and key in another case.
    EXPECT_EQ(readBytes(file()), utf16le("[data]\r\nlastfile=/home/ü/Документы/qvk-data.qvkx\r\n"
                                         "[Checks]\r\nCount=-12\r\nStartMinimized=1\r\nDontTrack=0\r\n"));
    EXPECT_EQ(IniFile(file()).ReadString("DATA", "LastFile", {}),
              QStringLiteral("/home/ü/Документы/qvk-data.qvkx"));
}

TEST_F(IniFileTest, WritesKeepEverythingElseOfAUtf8FileInPlace)
{
    // The spaces around '=' are kept on the input side, so the rewrite of this key can be seen.
    writeBytes(file(), "; kept comment\n"
                       "[Checks]\n"
                       "StartMinimized = 0\n"
                       "Other=x\n"
                       "\n"
                       "[data]\n"
                       "lastfile=/a\n");
    IniFile ini(file());
    // "checks" and "CHECKS" both match [Checks], so the existing section keeps its own spelling,
    // and the new key goes at the end of that section, before its blank line.
    ASSERT_TRUE(ini.WriteString("checks", "startminimized", "1"));
    ASSERT_TRUE(ini.WriteString("CHECKS", "DontTrack", "-1"));
    ASSERT_TRUE(ini.WriteString("Last", "Name", "Grüße"));

    // The changed line loses its spaces around '=', and the new section goes at the end of the
    // file. The UTF-8 bytes of "Grüße" are split from the final 'e' because C++ would otherwise
    // read it as one more hex digit.
    EXPECT_EQ(readBytes(file()), QByteArray("; kept comment\n"
                                            "[Checks]\n"
                                            "StartMinimized=1\n"
                                            "Other=x\n"
                                            "DontTrack=-1\n"
                                            "\n"
                                            "[data]\n"
                                            "lastfile=/a\n"
                                            "[Last]\n"
                                            "Name=Gr\xC3\xBC\xC3\x9F"
                                            "e\n"));
}

TEST_F(IniFileTest, KeepsTheEncodingTheFileHad)
{
    const QByteArray utf8Bom("\xEF\xBB\xBF");
    const struct
    {
        const char* name;
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {"utf8 with BOM, CR LF", utf8Bom + "[s]\r\na=1\r\n", utf8Bom + "[s]\r\na=1\r\nb=\xC3\xA9\r\n"},
        {"utf8, no line break at the end", "[s]\na=1", "[s]\na=1\nb=\xC3\xA9\n"},
        {"utf16le", utf16le("[s]\r\na=1\r\n"), utf16le(QStringLiteral("[s]\r\na=1\r\nb=é\r\n"))},
        {"utf16le empty", QByteArray("\xFF\xFE", 2), utf16le(QStringLiteral("[s]\r\nb=é\r\n"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(file(), c.before);
        ASSERT_TRUE(IniFile(file()).WriteString("s", "b", QStringLiteral("é")));
        EXPECT_EQ(readBytes(file()), c.after);
        EXPECT_EQ(IniFile(file()).ReadString("s", "b", {}), QStringLiteral("é"));
    }
}

TEST_F(IniFileTest, ListsKeysAndAnswersExistenceAsTIniFile)
{
    writeBytes(file(), MixedFile + QByteArray("[EmptySection]\n; only a comment\n"));
    const IniFile ini(file());
    // ReadSection lists keys in file order from the first section of that name only, skipping the
    // '='-less line. ReadSections lists every header, trimmed, including same names in another
    // case. A section with no keys does not exist, while a key with an empty value does.
    EXPECT_EQ(ini.ReadSection("general"), QStringList({"Name", "Empty", "Equation"}));
    EXPECT_EQ(ini.ReadSections(), QStringList({"General", "spaced", "general", "EmptySection"}));
    EXPECT_TRUE(ini.SectionExists("GENERAL"));
    EXPECT_FALSE(ini.SectionExists("EmptySection"));
    EXPECT_FALSE(ini.SectionExists("Missing"));
    EXPECT_TRUE(ini.ValueExists("General", "EMPTY"));
    EXPECT_FALSE(ini.ValueExists("General", "NoEquals"));
    EXPECT_FALSE(ini.ValueExists("General", "Only"));
}

TEST_F(IniFileTest, EraseSectionRemovesEverySectionOfThatNameAndNothingElse)
{
    writeBytes(file(), MixedFile);
    IniFile ini(file());
    // Both [General] and [general] go, together with every line inside them, including the comment
    // and the blank line. The lines before the first section stay.
    ASSERT_TRUE(ini.EraseSection("GENERAL"));
    EXPECT_EQ(readBytes(file()), QByteArray("; settings of the program\n"
                                            "orphan=before any section\n"
                                            "[ spaced ]\n"
                                            "k=v\n"));
    EXPECT_FALSE(ini.SectionExists("General"));
    EXPECT_EQ(ini.ReadString("General", "Only", "gone"), "gone");
}

TEST_F(IniFileTest, DeleteKeyRemovesOnlyThatKey)
{
    writeBytes(file(), "[a]\nx=1\ny=2\n[b]\nx=3\n");
    IniFile ini(file());
    // Section and key match without regard to case, and the x under [b] is untouched.
    ASSERT_TRUE(ini.DeleteKey("A", "X"));
    EXPECT_EQ(readBytes(file()), QByteArray("[a]\ny=2\n[b]\nx=3\n"));
}

TEST_F(IniFileTest, RemovingWhatIsNotThereSucceedsWithoutWriting)
{
    IniFile missing(file());
    // Removing from a missing file succeeds without creating it. For an existing file, the
    // content, CR LF included, stays byte for byte the same.
    EXPECT_TRUE(missing.EraseSection("a"));
    EXPECT_TRUE(missing.DeleteKey("a", "x"));
    EXPECT_FALSE(QFileInfo::exists(file()));

    const QByteArray content("[a]\r\nx=1\r\n");
    writeBytes(file(), content);
    IniFile ini(file());
    EXPECT_TRUE(ini.EraseSection("b"));
    EXPECT_TRUE(ini.DeleteKey("a", "y"));
    EXPECT_TRUE(ini.DeleteKey("b", "x"));
    EXPECT_EQ(readBytes(file()), content);
}

TEST_F(IniFileTest, TwoObjectsOnOneFileDoNotUndoEachOthersWrites)
{
    IniFile first(file());
    IniFile second(file());
    // Each write has to start from the file as it is on disk, not from what the object saw
    // earlier; otherwise the third write would drop "two".
    ASSERT_TRUE(first.WriteString("s", "one", "1"));
    ASSERT_TRUE(second.WriteString("s", "two", "2"));
    ASSERT_TRUE(first.WriteString("s", "three", "3"));
    EXPECT_EQ(first.ReadSection("s"), QStringList({"one", "two", "three"}));
    EXPECT_EQ(second.ReadString("s", "three", {}), "3");
}

TEST_F(IniFileTest, RefusesEntriesThatWouldNotReadBackTheSame)
{
    const QByteArray content("[s]\r\nk=v\r\n");
    writeBytes(file(), content);
    IniFile ini(file());
    const struct
    {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"s", "k", "two\r\nlines"}, {"s", "k", "x\n[other]"}, {"s\n", "k", "v"}, {"s", "a=b", "v"},
        {"s", "[x]", "v"},          {"s", ";k", "v"},         {"s", "  ", "v"},  {"s", "k\r", "v"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key + "/" + c.value);
        EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value));
    }
    EXPECT_EQ(readBytes(file()), content);
}

TEST_F(IniFileTest, FailsWithoutCreatingAMissingFolder)
{
    const QString path = home.file("missing/settings.ini");
    IniFile ini(path);
    // The write fails without creating the folder, and reading then gives the default.
    EXPECT_FALSE(ini.WriteString("s", "k", "v"));
    EXPECT_FALSE(QFileInfo::exists(home.file("missing")));
    EXPECT_EQ(ini.ReadString("s", "k", "default"), "default");
}

TEST_F(IniFileTest, NeverReplacesAReadOnlyFile)
{
    const QByteArray content("[s]\r\nk=v\r\n");
    writeBytes(file(), content);
    ASSERT_TRUE(QFile::setPermissions(file(), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    IniFile ini(file());
    // All three kinds of change fail on a file without write permission, yet reading it still
    // works.
    EXPECT_FALSE(ini.WriteString("s", "k", "changed"));
    EXPECT_FALSE(ini.EraseSection("s"));
    EXPECT_FALSE(ini.DeleteKey("s", "k"));
    EXPECT_EQ(readBytes(file()), content);
    EXPECT_EQ(ini.ReadString("s", "k", {}), "v");
}

TEST_F(IniFileTest, APathThatCannotBeReadIsNeitherReadNorReplaced)
{
    // A directory stands where the file should be: a write fails, a read gives the default, and
    // the directory remains.
    ASSERT_TRUE(QDir(home.path()).mkdir("folder.ini"));
    IniFile ini(home.file("folder.ini"));
    EXPECT_FALSE(ini.WriteString("s", "k", "v"));
    EXPECT_EQ(ini.ReadString("s", "k", "default"), "default");
    EXPECT_TRUE(QFileInfo(home.file("folder.ini")).isDir());
}

TEST_F(IniFileTest, EnsureUnicodeFileWritesTheByteOrderMarkOnlyForAMissingFile)
{
    // For a missing file, only the UTF-16LE byte order mark is written. An existing file is left
    // as it is, and a missing folder or an empty path is ignored.
    EnsureUnicodeFile(file());
    EXPECT_EQ(readBytes(file()), QByteArray("\xFF\xFE", 2));

    const QByteArray existing("[qvk]\nusb=TRUE\n");
    writeBytes(file("other.ini"), existing);
    EnsureUnicodeFile(file("other.ini"));
    EXPECT_EQ(readBytes(file("other.ini")), existing);

    EnsureUnicodeFile(home.file("missing/qvk.ini"));
    EnsureUnicodeFile(QString());
    EXPECT_FALSE(QFileInfo::exists(home.file("missing")));
}

TEST_F(IniFileTest, EnsureUnicodeFileLeavesNoEmptyFileWhenTheMarkCannotBeWritten)
{
    const QStringList before =
        QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    {
        // No file may grow at all, as on a full disk.
        testsupport::FileSizeLimit limit(0);
        ASSERT_TRUE(limit.Active());
        EnsureUnicodeFile(file());
    }
    EXPECT_FALSE(QFileInfo::exists(file()));
    EXPECT_EQ(QDir(home.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    // Once there is room the mark is written after all.
    EnsureUnicodeFile(file());
    EXPECT_EQ(readBytes(file()), QByteArray("\xFF\xFE", 2));
}

TEST_F(IniFileTest, AFileStartedByEnsureUnicodeFileStaysUtf16)
{
    EnsureUnicodeFile(file());
    // A file holding only the mark from EnsureUnicodeFile is written on as UTF-16LE with CR LF
    // line breaks.
    ASSERT_TRUE(IniFile(file()).WriteString("qvk", "usb", "True"));
    EXPECT_EQ(readBytes(file()), utf16le("[qvk]\r\nusb=True\r\n"));
}

} // namespace

namespace {

// Every way a settings or registry file is written, each on OldSettings; every one leaves a file
// that still needs room on the disk.
struct WriteCase
{
    const char* what;
    std::function<bool(const QString& path)> write;
};

// Every entry really changes OldSettings: DeleteKey removes an existing key, and EraseSection
// removes an existing section.
const WriteCase AllWrites[] = {
    {"WriteString", [](const QString& path) { return IniFile(path).WriteString("General", "Name", "new"); }},
    {"WriteInteger", [](const QString& path) { return IniFile(path).WriteInteger("General", "Count", 7); }},
    {"DeleteKey", [](const QString& path) { return IniFile(path).DeleteKey("General", "Name"); }},
    {"EraseSection", [](const QString& path) { return IniFile(path).EraseSection("Other"); }},
    {"registry value",
     [](const QString& path) { return UserRegistry(path).WriteString("General", "Name", "new"); }},
};

// The 200-byte padding makes the file well over 64 bytes, so under FileSizeLimit(64) every full
// rewrite fails part way.
const QByteArray OldSettings =
    "[Other]\r\nx=1\r\n[General]\r\nName=old\r\nPadding=" + QByteArray(200, 'p') + "\r\n";

} // namespace

TEST_F(IniFileTest, WritesThroughALinkReplaceTheFileItNamesAndKeepTheLink)
{
    ASSERT_TRUE(QDir().mkpath(file("real")));
    for (const WriteCase& c : AllWrites) {
        const QString target = file("real/options.ini");
        const QString link = file("options.ini");
        // The link from the previous case is removed first, because QFile::link does not replace
        // an existing entry.
        QFile::remove(link);
        writeBytes(target, OldSettings);
        ASSERT_TRUE(QFile::link(target, link));

        // The write must change the target, keep the link as a link, and leave no other file
        // beside the target.
        EXPECT_TRUE(c.write(link)) << c.what;
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << c.what << ": the link was replaced by a plain file";
        EXPECT_NE(readBytes(target), OldSettings) << c.what << ": the linked file was not changed";
        EXPECT_EQ(readBytes(link), readBytes(target)) << c.what;
        EXPECT_EQ(QDir(file("real")).entryList(QDir::Files | QDir::Hidden), QStringList{"options.ini"})
            << c.what;
    }
}

TEST_F(IniFileTest, AWriteThatCannotBeCompletedLeavesTheOldFileAndSaysSo)
{
    // No file may grow beyond 64 bytes for a while: every write of the whole file fails part way,
    // as on a disk that fills up. This runs for every user and on every machine.
    for (const WriteCase& c : AllWrites) {
        const QString path = file("options.ini");
        writeBytes(path, OldSettings);
        {
            testsupport::FileSizeLimit limit(64);
            ASSERT_TRUE(limit.Active());
            // The failure must be reported, the old bytes must stay, and no temporary file may
            // remain next to options.ini.
            EXPECT_FALSE(c.write(path)) << c.what << ": the failure was not reported";
        }
        EXPECT_EQ(readBytes(path), OldSettings) << c.what;
        EXPECT_EQ(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"options.ini"})
            << c.what;
    }
}

TEST_F(IniFileTest, AFullFileSystemLeavesTheOldFileAndSaysSo)
{
    testsupport::SmallTmpfs disk(file("disk"));
    if (!disk.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (" << disk.Refusal().toStdString()
                     << "); AWriteThatCannotBeCompletedLeavesTheOldFileAndSaysSo still runs";
    QStringList paths;
    for (const WriteCase& c : AllWrites) {
        // Each kind of write gets its own file, named after the case, on the small file system.
        paths << QStringLiteral("%1/disk/%2.ini").arg(home.path(), c.what);
        writeBytes(paths.last(), OldSettings);
    }
    // The file system is filled only after every settings file exists, so each write then finds no
    // room.
    ASSERT_TRUE(disk.Fill());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        EXPECT_FALSE(AllWrites[i].write(paths[i])) << AllWrites[i].what << ": the failure was not reported";
        EXPECT_EQ(readBytes(paths[i]), OldSettings) << AllWrites[i].what;
    }
    // The listing may hold the settings files plus one more entry, so no failed write has left a
    // file behind.
    EXPECT_EQ(QDir(file("disk")).entryList(QDir::Files | QDir::Hidden).size(), paths.size() + 1);
}
