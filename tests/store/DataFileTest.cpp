#include "store/DataFile.h"

#include "DataFileFixtures.h"
#include "FakeFileStatus.h"
#include "PugiBlockWatch.h"
#include "cipher/DECUtil.h"
#include "store/EntryStore.h"
#include "store/RestoreCopy.h"
#include "store/StoreError.h"
#include "support/FullDisk.h"
#include "support/MemoryTrace.h"
#include "support/NoNewThreads.h"
#include "support/TempHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <system_error>
#include <unistd.h>

using namespace testsupport;

namespace {

const QDate kToday(2026, 12, 12);

caBlock sampleEntry()
{
    caBlock block;
    InitBlock(block, kToday);
    block.New = true;
    block.name = QStringLiteral("A & B <'\"> Ω");
    block.website = QStringLiteral("http://example.com/");
    block.pass = QStringLiteral("user=me|pw=x|");
    block.keywords = QStringLiteral("k");
    block.comment = QByteArray("{\\rtf1 caf\xE9 \x80}");
    block.Browser = QStringLiteral("IE");
    block.Window = QStringLiteral("NORMAL");
    block.hint = QStringLiteral("line1\r\nline2");
    block.dtLastV = QDateTime(kToday, QTime(9, 30, 0));
    return block;
}

// The names of a document's entries, to see which version of a file a document came from.
QString DataFileTestText(const DataDocument& document)
{
    QString names;
    const pugi::xml_node list = DataDocument::FindChild(document.Root(), "linkslist");
    for (pugi::xml_node link = list.first_child(); link; link = link.next_sibling())
        names += DataDocument::AttributeText(link, "name") + QLatin1Char(';');
    return names;
}

class DataFileTest : public ::testing::Test
{
protected:
    DataFileTest() : store(&window)
    {
        store.SetDataFile(home.file("data.qvkx"));
        store.SetToday([] { return kToday; });
    }
    QString path() const { return store.DataFile(); }

    // Makes the data file an enciphered copy of the plain document, saves an entry into it, and
    // gives the name of the entry with id 1 read back; the document as saved is DocumentText(path()).
    QString FirstNameAfterASave(const QByteArray& plainDocument)
    {
        WriteFile(path(), DataFile::Header() + ReferenceEncipher(plainDocument));
        caBlock block = sampleEntry();
        EXPECT_TRUE(store.ReadWriteXMLBlock(block));
        caBlock kept;
        kept.Read = 1;
        kept.NodeIndex = 1;
        EXPECT_TRUE(store.ReadWriteXMLBlock(kept));
        return kept.name;
    }

    TempHome home;
    FakeFileStatus window;
    EntryStore store;
};

} // namespace

TEST_F(DataFileTest, HeaderIsTheExactLineOf33Bytes)
{
    EXPECT_EQ(DataFile::Header(), QByteArray("QV10, Quillaby v1.0 Data File \r\n\x1A", 33));
    EXPECT_EQ(DataFile::Header().size(), 33);
}

TEST_F(DataFileTest, WriterProducesTheExactDocumentAndCipherText)
{
    caBlock block = sampleEntry();
    store.MasterPassword = QStringLiteral("pw");
    ASSERT_TRUE(store.ReadWriteXMLBlock(block));

    const QString expected = QStringLiteral(
        "<?xml version='1.0' encoding='UTF-16'?>\n"
        "<root><autonumber><number>2</number></autonumber><linkslist>"
        "<link id='1' name='A &amp; B &lt;&apos;&quot;&gt; Ω' website='http://example.com/' "
        "websiteF='' pass='user=me|pw=x|' keywords='k' comment='{\\rtf1 caf\u00E9 \u20AC}' "
        "summary1='' summary2='' page='0' folder='' args='' iRating='0' iImportant='0' "
        "bPing='-1' bBad='-1' bTrack='0' bHot='0' bVHot='0' bPrivate='0' bHide='0' Specific='0' "
        "dtCreated='12/12/2026' dtModif='12/12/2026' dtUpdat='12/12/2026' dtHttp='12/12/2026' "
        "dtLastV='12/12/2026 09:30:00' dtPing='12/12/2026' Browser='IE' Author='' "
        "Window='NORMAL' Count='0' Deleted='False' hint='line1\r\nline2'/></linkslist>"
        "<admin><m1>pw</m1><m2/><m3/><m4/></admin></root>\n");
    const QByteArray file = ReadFile(path());
    const QByteArray plain = Utf16BeWithBom(expected);
    EXPECT_EQ(file.size(), 33 + plain.size());
    EXPECT_EQ(file.left(33), DataFile::Header());
    EXPECT_EQ(file.mid(33), ReferenceEncipher(plain)) << DocumentText(path()).toStdString();
}

TEST_F(DataFileTest, ReadsAFileBuiltByHandFromTheRules)
{
    const QString document = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
        "<root><linkslist>"
        "<link id='4' name='Tom &amp; Jerry&apos;s &quot;bank&quot;' WEBSITE='https://bank.example/login' "
        "websiteF='https://bank.example/' pass='user=tom|' keywords='Bank, Money' "
        "comment='{\\rtf1\\ansi caf\u00E9 \u20AC}' Author='x' page='12' iRating='-3' iImportant='7' "
        "bPing='true' bBad='0' bTrack='-1' bHot='1' bVHot='' Specific='TRUE' "
        "dtCreated='03/07/2009 2:05:09 PM' dtModif='12/25/2009' dtLastV='bad' Count='17' "
        "Deleted='False' hint='first\r\nsecond' Browser='IE' Window='MAXIMIZED'/>"
        "</linkslist><autonumber><number>5</number></autonumber>"
        "<admin><m1>secret</m1><m2>two</m2></admin></root>\n");
    WriteFile(path(), HandBuiltDataFile(document));

    caBlock block;
    block.Read = 1;
    block.NodeIndex = 4;
    block.hint = QStringLiteral("kept");
    ASSERT_TRUE(store.ReadWriteXMLBlock(block));
    EXPECT_EQ(block.NodeIndex, 0);
    EXPECT_EQ(block.id, 4);
    EXPECT_EQ(block.name, "Tom & Jerry's \"bank\"");
    EXPECT_EQ(block.website, "https://bank.example/login");
    EXPECT_EQ(block.websiteF, "https://bank.example/");
    EXPECT_EQ(block.comment, QByteArray("{\\rtf1\\ansi caf\xE9 \x80}"));
    EXPECT_EQ(block.page, 10);
    EXPECT_EQ(block.iRating, 0);
    EXPECT_EQ(block.iImportant, 7);
    EXPECT_TRUE(block.bPing);
    EXPECT_FALSE(block.bBad);
    EXPECT_TRUE(block.bTrack);
    EXPECT_TRUE(block.bHot);
    EXPECT_FALSE(block.bVHot);
    EXPECT_TRUE(block.Specific);
    EXPECT_EQ(block.dtCreated, QDateTime(QDate(2009, 3, 7), QTime(14, 5, 9)));
    EXPECT_EQ(block.dtModif, QDateTime(QDate(2009, 12, 25), QTime(0, 0)));
    EXPECT_EQ(block.dtLastV, kToday.startOfDay());
    EXPECT_EQ(block.dtPing, kToday.startOfDay());
    EXPECT_EQ(block.Count, 17);
    EXPECT_EQ(block.Window, "MAXIMIZED");
    EXPECT_EQ(block.hint, "kept") << "the record readers never read the hint";

    store.ReadXMLAdmin();
    EXPECT_EQ(store.MasterPassword, "secret");
    EXPECT_EQ(store.AdminM2, "two");
    EXPECT_EQ(store.AdminM3, "");

    // A write keeps the template's element order and the raw line breaks of the hint.
    caBlock added = sampleEntry();
    ASSERT_TRUE(store.ReadWriteXMLBlock(added));
    EXPECT_EQ(added.id, 6);
    const QString written = DocumentText(path());
    EXPECT_LT(written.indexOf("<linkslist>"), written.indexOf("<autonumber>"));
    EXPECT_TRUE(written.contains("hint='first\r\nsecond'"));
}

TEST_F(DataFileTest, HeaderIsRecognisedByItsMagicAloneAndPlainDocumentsAreRead)
{
    QByteArray file =
        HandBuiltDataFile(QStringLiteral("<root><linkslist><link id='1' name='x'/></linkslist></root>"));
    file.replace(4, 29, QByteArray(29, 'z'));
    WriteFile(path(), file);
    EXPECT_EQ(store.ReadXMLCount(), 1);

    WriteFile(path(), Utf16BeWithBom(QStringLiteral(
                          "<root><linkslist><link id='1'/><link id='2'/></linkslist></root>")));
    EXPECT_EQ(store.ReadXMLCount(), 2);

    WriteFile(path(), Utf16BeWithBom(QStringLiteral("<root><linkslist>")));
    EXPECT_THROW(store.ReadXMLCount(), StoreError);
}

TEST_F(DataFileTest, DamagedFilesReadEmptyAndAreNeverOverwritten)
{
    const QByteArray damaged[] = {
        QByteArray("abc"),
        QByteArray("PK\x03\x04 something else entirely"),
        QByteArray("QV10, Quillaby v1.0 Data File \r\n\x1A") + QByteArray(500, '\x42'),
        QByteArray("QV10"),
    };
    for (const QByteArray& bytes : damaged) {
        SCOPED_TRACE(bytes.left(8).toStdString());
        WriteFile(path(), bytes);
        EXPECT_EQ(store.ReadXMLCount(), 0);
        caBlock block = sampleEntry();
        EXPECT_THROW(store.ReadWriteXMLBlock(block), StoreError);
        EXPECT_EQ(block.id, 0);
        EXPECT_THROW(store.WriteXMLData(0, block), StoreError);
        EXPECT_EQ(ReadFile(path()), bytes);
    }

    // An empty file is no collection yet, not a damaged one.
    WriteFile(path(), QByteArray());
    caBlock block = sampleEntry();
    EXPECT_TRUE(store.ReadWriteXMLBlock(block));
    EXPECT_EQ(store.ReadXMLCount(), 1);
}

TEST_F(DataFileTest, FailedWriteLeavesTheOldFileIntact)
{
    caBlock block = sampleEntry();
    ASSERT_TRUE(store.ReadWriteXMLBlock(block));
    const QByteArray before = ReadFile(path());

    // A folder where the temporary file must go makes its creation fail.
    ASSERT_TRUE(QDir().mkdir(home.file("data.qvkz")));
    caBlock second = sampleEntry();
    EXPECT_THROW(store.ReadWriteXMLBlock(second), StoreError);
    EXPECT_EQ(second.id, 0);
    EXPECT_EQ(ReadFile(path()), before);
    ASSERT_TRUE(QDir().rmdir(home.file("data.qvkz")));

    // A successful write leaves no temporary file behind.
    ASSERT_TRUE(store.ReadWriteXMLBlock(second));
    EXPECT_FALSE(QFile::exists(home.file("data.qvkz")));
    EXPECT_EQ(store.ReadXMLCount(), 2);
}

TEST_F(DataFileTest, TemporaryFileNameReplacesTheExtension)
{
    DataFile file;
    const std::pair<const char*, const char*> cases[] = {{"/a/b/data.qvkx", "/a/b/data.qvkz"},
                                                         {"/a/b.dir/data", "/a/b.dir/data.qvkz"},
                                                         {"/a/x.tar.qvkx", "/a/x.tar.qvkz"}};
    for (const auto& [in, out] : cases) {
        file.SetPath(QString::fromLatin1(in));
        EXPECT_EQ(file.TemporaryPath(), QString::fromLatin1(out));
    }
}

TEST_F(DataFileTest, ReadOnlyFileIsNotWrittenAndTheCallerIsTold)
{
    caBlock first = sampleEntry();
    ASSERT_TRUE(store.ReadWriteXMLBlock(first));
    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const QByteArray before = ReadFile(path());

    caBlock second = sampleEntry();
    EXPECT_FALSE(store.ReadWriteXMLBlock(second));
    EXPECT_EQ(second.id, 0);
    EXPECT_EQ(window.readOnlyPanel, "ReadOnly");
    EXPECT_EQ(ReadFile(path()), before);
    EXPECT_EQ(store.ReadXMLCount(), 1);

    caBlock again;
    again.Read = 1;
    again.NodeIndex = first.id;
    ASSERT_TRUE(store.ReadWriteXMLBlock(again));
    EXPECT_FALSE(store.WriteXMLData(0, again));
    EXPECT_EQ(ReadFile(path()), before);

    ASSERT_TRUE(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    store.ReadXMLCount();
    EXPECT_EQ(window.readOnlyPanel, "");
}

TEST_F(DataFileTest, NewFilesAreForTheirOwnerOnly)
{
    caBlock block = sampleEntry();
    ASSERT_TRUE(store.ReadWriteXMLBlock(block));
    const QFileDevice::Permissions permissions = QFile::permissions(path());
    EXPECT_TRUE(permissions.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_FALSE(permissions & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                QFileDevice::WriteOther));
}

TEST_F(DataFileTest, SharedDocumentIsReusedOnlyWhileTheFileIsUnchanged)
{
    caBlock block = sampleEntry();
    ASSERT_TRUE(store.ReadWriteXMLBlock(block));
    DataFile file;
    file.SetPath(path());
    const auto first = file.ReadShared();
    EXPECT_EQ(file.ReadShared(), first) << "an unchanged file is not read again";

    caBlock second = sampleEntry();
    second.name = QStringLiteral("second");
    ASSERT_TRUE(store.ReadWriteXMLBlock(second));
    const auto afterWrite = file.ReadShared();
    EXPECT_NE(afterWrite, first);
    EXPECT_TRUE(DataFileTestText(*afterWrite).contains("second"));

    // Another program puts back the old bytes, of another size, and then of the same size with
    // the old modification time: each is noticed.
    const QByteArray newer = ReadFile(path());
    WriteFile(path(), HandBuiltDataFile("<root><linkslist><link id='1' name='outside'/></linkslist></root>"));
    EXPECT_TRUE(DataFileTestText(*file.ReadShared()).contains("outside"));
    WriteFile(path(), newer);
    const auto again = file.ReadShared();
    QByteArray changed = newer;
    changed[changed.size() - 1] = static_cast<char>(changed[changed.size() - 1] ^ 0x01);
    const QDateTime modified = QFileInfo(path()).lastModified();
    WriteFile(path(), changed);
    QFile touched(path());
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    ASSERT_TRUE(touched.setFileTime(modified, QFileDevice::FileModificationTime));
    touched.close();
    EXPECT_NE(file.ReadShared(), again);
}

namespace {

// A whole data file whose document is the given bytes, in whatever encoding they are.
QByteArray enciphered(const QByteArray& document)
{
    return DataFile::Header() + ReferenceEncipher(document);
}

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

} // namespace

TEST_F(DataFileTest, SavingThroughALinkReplacesTheLinkedFileAndKeepsTheLink)
{
    ASSERT_TRUE(QDir().mkpath(home.file("sync")));
    const QString target = home.file("sync/data.qvkx");
    caBlock first = sampleEntry();
    {
        EntryStore real;
        real.SetDataFile(target);
        ASSERT_TRUE(real.ReadWriteXMLBlock(first));
    }
    ASSERT_TRUE(QFile::link(target, path()));

    caBlock second = sampleEntry();
    ASSERT_TRUE(store.ReadWriteXMLBlock(second));
    EXPECT_TRUE(QFileInfo(path()).isSymLink()) << "the link became a plain file of its own";
    EntryStore real;
    real.SetDataFile(target);
    EXPECT_EQ(real.ReadXMLCount(), 2) << "the linked collection did not get the new entry";
    EXPECT_EQ(filesIn(home.file("sync")), QStringList{"data.qvkx"});
    EXPECT_EQ(filesIn(home.path()), (QStringList{"data.qvkx", "sync"}));
}

TEST_F(DataFileTest, ASaveThatCannotBeCompletedLeavesTheOldFile)
{
    caBlock first = sampleEntry();
    ASSERT_TRUE(store.ReadWriteXMLBlock(first));
    const QByteArray before = ReadFile(path());
    {
        // The temporary file cannot grow as big as the collection, as on a disk that fills up.
        FileSizeLimit limit(before.size() / 2);
        ASSERT_TRUE(limit.Active());
        caBlock second = sampleEntry();
        EXPECT_THROW(store.ReadWriteXMLBlock(second), StoreError);
    }
    EXPECT_EQ(ReadFile(path()), before);
    EXPECT_EQ(filesIn(home.path()), QStringList{"data.qvkx"});
}

TEST_F(DataFileTest, AFullFileSystemLeavesTheOldFile)
{
    SmallTmpfs disk(home.file("disk"));
    if (!disk.Mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here (" << disk.Refusal().toStdString()
                     << "); ASaveThatCannotBeCompletedLeavesTheOldFile still runs";
    store.SetDataFile(home.file("disk/data.qvkx"));
    caBlock first = sampleEntry();
    ASSERT_TRUE(store.ReadWriteXMLBlock(first));
    const QByteArray before = ReadFile(store.DataFile());
    ASSERT_TRUE(disk.Fill());
    caBlock second = sampleEntry();
    try {
        store.ReadWriteXMLBlock(second);
        ADD_FAILURE() << "the save on a full disk did not fail";
    } catch (const StoreError& error) {
        EXPECT_TRUE(error.message().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
            << error.message().toStdString();
    }
    EXPECT_EQ(ReadFile(store.DataFile()), before);
    EXPECT_EQ(filesIn(home.file("disk")), (QStringList{"data.qvkx", "filler"}));
}

TEST_F(DataFileTest, OpeningAFileRemovesOnlyWhatAKilledSaveOrRestoreOfItLeft)
{
    caBlock first = sampleEntry();
    ASSERT_TRUE(store.ReadWriteXMLBlock(first));
    const QByteArray whole = ReadFile(path());
    const QString elsewhere = home.file("elsewhere.qvkx");
    WriteFile(elsewhere, whole);
    // The names a save and a restore of the file write under before their rename, and the one
    // name earlier versions' restores wrote under.
    const QString saving = home.file("data.qvkz");
    const QString restoring = home.file(RestoreCopy::NameFor("data.qvkx", 0x0123456789abcdefULL));
    const QString earlier = home.file("data.qvkx.quillaby-restore");
    // A restore that runs meanwhile, here or in another instance, holds its copy.
    const int folder = ::open(QFile::encodeName(home.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const auto closeFolder = qScopeGuard([folder] { ::close(folder); });
    std::unique_ptr<RestoreCopy> running;
    const auto heldByARestore = [&](const QString&) {
        running = std::make_unique<RestoreCopy>(folder, "data.qvkx");
        ASSERT_TRUE(running->Valid()) << running->Error().toStdString();
        ASSERT_EQ(::write(running->Descriptor(), whole.constData(), whole.size()), whole.size());
    };

    struct Case
    {
        const char* what;
        QString name;
        std::function<void(const QString&)> make;
        bool removed;
    };
    const auto bytes = [](QByteArray content) {
        return [content](const QString& at) { WriteFile(at, content); };
    };
    const Case cases[] = {
        // What a save, or a restore of the file, killed before its rename leaves: a copy of the
        // collection as far as it got.
        {"a killed save's whole copy", saving, bytes(whole), true},
        {"a killed restore's whole copy", restoring, bytes(whole), true},
        {"an earlier version's killed restore's copy", earlier, bytes(whole), true},
        {"a restore killed after its first bytes", restoring, bytes(whole.left(2)), true},
        {"a restore killed before its first bytes", restoring, bytes({}), true},
        {"a killed restore of a plain data file", restoring, bytes(QByteArray("\xFE\xFF\x00<\x00r", 6)),
         true},
        // Nobody's temporary file: a saved report of the same name among them.
        {"a saved report beside the file", home.file("data.qvkr"),
         bytes(QByteArray("QVKR\r\n\x1a\n\x00\x00\x00\x01", 12)), false},
        {"other content under the restore's name", restoring, bytes("my own notes"), false},
        {"other content under the save's name", saving, bytes("my own notes"), false},
        {"a folder", restoring, [](const QString& at) { ASSERT_TRUE(QDir().mkdir(at)); }, false},
        {"a link to a data file", restoring,
         [&](const QString& at) { ASSERT_TRUE(QFile::link(elsewhere, at)); }, false},
        {"the copy a running restore writes", {}, heldByARestore, false},
        {"a data file's second name", restoring,
         [&](const QString& at) {
             ASSERT_EQ(::link(QFile::encodeName(elsewhere).constData(), QFile::encodeName(at).constData()),
                       0);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make(c.name);
        const QString name = running ? home.file(running->Name()) : c.name;
        const QByteArray before = ReadFile(name);

        EntryStore reopened;
        reopened.SetDataFile(path());
        EXPECT_EQ(reopened.ReadXMLCount(), 1);
        if (c.removed) {
            EXPECT_FALSE(QFileInfo::exists(name)) << "the stale copy stays until the next save";
            continue;
        }
        const QFileInfo left(name);
        ASSERT_TRUE(left.exists() || left.isSymLink());
        EXPECT_EQ(ReadFile(name), before);
        EXPECT_EQ(ReadFile(elsewhere), whole);
        if (running) {
            // Dropped by its restore, it goes with it.
            running.reset();
            EXPECT_FALSE(QFileInfo::exists(name));
        } else if (left.isDir()) {
            ASSERT_TRUE(QDir().rmdir(name));
        } else {
            ASSERT_TRUE(QFile::remove(name));
        }
    }

    // Another user's file is not ours either, whatever it holds; only the superuser can make one.
    WriteFile(restoring, whole);
    if (::chown(QFile::encodeName(restoring).constData(), 65534, 65534) == 0) {
        EntryStore reopened;
        reopened.SetDataFile(path());
        EXPECT_EQ(ReadFile(restoring), whole);
    }
}

TEST_F(DataFileTest, TheRestoresNamesForAFileStayWithinWhatAFolderAllowsAndAreKnownAgain)
{
    constexpr quint64 own = 0x0123456789abcdefULL;
    const QString part = QStringLiteral(".0123456789abcdef.quillaby-restore");
    const struct
    {
        QString name;
        QString copy;
    } cases[] = {
        {"data.qvkx", "data.qvkx" + part},
        {"Passwords.QVKX", "Passwords.QVKX" + part},
        {QString(240, 'a') + ".qvkx", QString(221, 'a') + part},
        // Two bytes a character: cut at a character, never inside one.
        {QString(120, QChar(0xE9)) + ".qvkx", QString(110, QChar(0xE9)) + part},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString copy = RestoreCopy::NameFor(c.name, own);
        EXPECT_EQ(copy, c.copy);
        EXPECT_LE(QFile::encodeName(copy).size(), 255);
        EXPECT_TRUE(RestoreCopy::IsCopyOf(c.name, copy));
        EXPECT_TRUE(RestoreCopy::IsCopyOf(c.name, RestoreCopy::NameFor(c.name, 7)));
    }

    const struct
    {
        const char* name;
        bool copy;
    } names[] = {
        {"data.qvkx.quillaby-restore", true},
        {"data.qvkx.fedcba9876543210.quillaby-restore", true},
        {"data.qvkx", false},
        {"data.qvkr", false},
        {"data.qvkz", false},
        {"data.qvkx.0123456789ABCDEF.quillaby-restore", false},
        {"data.qvkx.0123456789abcde.quillaby-restore", false},
        {"data.qvkx.0123456789abcdefg.quillaby-restore", false},
        {"data.qvkx.0123456789abcdeg.quillaby-restore", false},
        {"data.qvkx.0123456789abcdef.quillaby-restore.txt", false},
        {"other.qvkx.0123456789abcdef.quillaby-restore", false},
        {"xdata.qvkx.0123456789abcdef.quillaby-restore", false},
        {"data.qvkx.quillaby-restore.0123456789abcdef", false},
    };
    for (const auto& n : names)
        EXPECT_EQ(RestoreCopy::IsCopyOf("data.qvkx", n.name), n.copy) << n.name;
}

TEST_F(DataFileTest, ADocumentNotValidInItsEncodingIsDamagedAndNeverWrittenOver)
{
    const QByteArray invalid[] = {
        // Latin-1 bytes in a document that declares no encoding, so UTF-8: "é" before a blank,
        // and a lead byte at the end of a value.
        "<?xml version='1.0'?><root><linkslist><link id='1' name='caf\xE9 bar'/></linkslist></root>",
        "<root><linkslist><link id='1' name='x\xC3'/></linkslist></root>",
        // An encoded surrogate and an overlong form.
        "<root><linkslist><link id='1' name='\xED\xA0\x80'/></linkslist></root>",
        "<root><linkslist><link id='1' name='\xC0\xBC'/></linkslist></root>",
        // UTF-16 with a lone surrogate, high or low, one at the very end, a NUL character, and
        // an odd byte at the end.
        Utf16BeWithBom(QStringLiteral("<root><linkslist><link id='1' name='") + QChar(0xD800) +
                       QStringLiteral("'/></linkslist></root>")),
        Utf16BeWithBom(QStringLiteral("<root><linkslist><link id='1' name='") + QChar(0xDC00) +
                       QStringLiteral("'/></linkslist></root>")),
        Utf16BeWithBom(QStringLiteral("<root><linkslist/></root>") + QChar(0xD800)),
        Utf16BeWithBom(QStringLiteral("<root><linkslist><link id='1' name='") + QChar(0) +
                       QStringLiteral("'/></linkslist></root>")),
        Utf16BeWithBom(QStringLiteral("<root><linkslist/></root>")) + QByteArray(1, 0x00),
    };
    for (const QByteArray& document : invalid) {
        SCOPED_TRACE(document.toHex().toStdString());
        const QByteArray file = enciphered(document);
        WriteFile(path(), file);
        EXPECT_EQ(store.ReadXMLCount(), 0);
        caBlock block = sampleEntry();
        EXPECT_THROW(store.ReadWriteXMLBlock(block), StoreError);
        EXPECT_EQ(ReadFile(path()), file);
    }
}

TEST_F(DataFileTest, ValidDocumentsInOtherEncodingsKeepTheirTextAndNamesThroughASave)
{
    const QString name = QStringLiteral("café bar ✓");
    const QByteArray documents[] = {
        "<?xml version='1.0' encoding='UTF-8'?><root><linkslist><link id='1' name='caf\xC3\xA9 bar "
        "\xE2\x9C\x93' "
        "r\xC3\xA9gion='Z\xC3\xBCrich'/></linkslist><donn\xC3\xA9"
        "es>1</donn\xC3\xA9"
        "es></root>",
        "\xEF\xBB\xBF<root><linkslist><link id='1' name='caf\xC3\xA9 bar \xE2\x9C\x93' "
        "r\xC3\xA9gion='Z\xC3\xBCrich'/></linkslist><donn\xC3\xA9"
        "es>1</donn\xC3\xA9"
        "es></root>",
        Utf16BeWithBom(QStringLiteral("<root><linkslist><link id='1' name='café bar ✓' région='Zürich'/>"
                                      "</linkslist><données>1</données></root>")),
    };
    for (const QByteArray& document : documents) {
        SCOPED_TRACE(document.toHex().toStdString());
        EXPECT_EQ(FirstNameAfterASave(document), name);
        const QString text = DocumentText(path());
        EXPECT_TRUE(text.contains(QStringLiteral(" région='Zürich'"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("<données>1</données>"))) << text.toStdString();
    }
}

TEST_F(DataFileTest, CharactersBeyondTheBasicPlaneSurviveAReadAndASaveInEitherByteOrder)
{
    // A treble clef and an emoji: each two UTF-16 units, four bytes of UTF-8.
    const QString name = QStringLiteral("clef \U0001D11E & smile \U0001F600");
    const QString document = QStringLiteral("<root><linkslist><link id='1' name='clef \U0001D11E &amp; smile "
                                            "\U0001F600'/></linkslist></root>");
    QByteArray littleEndian("\xFF\xFE", 2);
    for (const QChar c : document)
        littleEndian.append(static_cast<char>(c.unicode() & 0xFF))
            .append(static_cast<char>(c.unicode() >> 8));
    for (const QByteArray& plain : {Utf16BeWithBom(document), littleEndian}) {
        SCOPED_TRACE(plain.left(8).toHex().toStdString());
        EXPECT_EQ(FirstNameAfterASave(plain), name);
        // Written back as big-endian UTF-16 with its surrogate pairs.
        const QString text = DocumentText(path());
        EXPECT_TRUE(text.contains(QStringLiteral(" name='clef \U0001D11E &amp; smile \U0001F600'")))
            << text.toStdString();
    }
}

TEST_F(DataFileTest, AKeyPhraseTheCipherCannotTakeIsAStoreErrorNotACrash)
{
    caBlock first = sampleEntry();
    ASSERT_TRUE(store.ReadWriteXMLBlock(first));
    const QByteArray before = ReadFile(path());
    for (const QString& phrase : {QString(33, QLatin1Char('k')), QStringLiteral("schlüssel ✓")}) {
        SCOPED_TRACE(phrase.toStdString());
        store.SetKeyPhrase(phrase);
        EXPECT_THROW(store.ReadXMLCount(), StoreError);
        caBlock block = sampleEntry();
        EXPECT_THROW(store.ReadWriteXMLBlock(block), StoreError);
        EXPECT_EQ(ReadFile(path()), before);
    }
    for (const QString& phrase : {QString(32, QLatin1Char('k')), QString()}) {
        store.SetKeyPhrase(phrase);
        EXPECT_EQ(store.ReadXMLCount(), 0)
            << "a phrase the cipher takes reads the file as another collection";
        EXPECT_TRUE(store.File().IsDamaged());
    }
}

TEST_F(DataFileTest, ACollectionLargerThanAPieceOfTheSaveIsWrittenWholeAndReadBack)
{
    // Saved in pieces of half a megabyte, enciphered while the next is written, and read,
    // deciphered and parsed in parts at once: values that cross the pieces' and the parts' ends
    // and one longer than a piece must come back as they went in.
    QStringList keywords;
    for (int i = 0; i < 40; ++i)
        keywords << QStringLiteral("%1: <&'\"> caf\u00E9 \u20AC \U0001F600 ").arg(i).repeated(400 + 37 * i);
    keywords << QStringLiteral("long & ").repeated(700000);
    QList<int> ids;
    for (const QString& words : keywords) {
        caBlock block = sampleEntry();
        block.keywords = words;
        ASSERT_TRUE(store.ReadWriteXMLBlock(block));
        ids << block.id;
    }
    // Large enough for four parts of at least two megabytes.
    ASSERT_GT(ReadFile(path()).size(), 8 * 1024 * 1024);

    EntryStore fresh(&window);
    fresh.SetDataFile(path());
    for (qsizetype i = 0; i < keywords.size(); ++i) {
        caBlock read;
        read.Read = 1;
        read.NodeIndex = ids[i];
        ASSERT_TRUE(fresh.ReadWriteXMLBlock(read)) << i;
        ASSERT_TRUE(read.keywords == keywords[i]) << i;
    }
    EXPECT_EQ(filesIn(home.path()), QStringList{"data.qvkx"});
}

// With no thread to be had, a data file is still read, a large one in its parts one after the
// other on the caller's thread, and its text is given back wiped once the collection is closed.
TEST_F(DataFileTest, WhenNoThreadCanBeStartedTheFileIsStillReadAndItsTextGivenBackWiped)
{
    struct Case
    {
        const char* what;
        qsizetype keywordLength;
    };
    for (const Case& c : {Case{"a small file", 10}, Case{"a file read in parts", 2600000}}) {
        SCOPED_TRACE(c.what);
        caBlock block = sampleEntry();
        block.keywords = QString(c.keywordLength, QLatin1Char('k'));
        ASSERT_TRUE(store.ReadWriteXMLBlock(block));
        PugiBlockWatch watch;
        {
            EntryStore fresh(&window);
            fresh.SetDataFile(path());
            NoNewThreads none;
            ASSERT_TRUE(none.Active());
            ASSERT_THROW(std::async(std::launch::async, [] {}), std::system_error);
            caBlock read;
            read.Read = 1;
            read.NodeIndex = block.id;
            bool found = false;
            ASSERT_NO_THROW(found = fresh.ReadWriteXMLBlock(read));
            ASSERT_TRUE(found);
            EXPECT_EQ(read.name, block.name);
            EXPECT_EQ(read.keywords.size(), c.keywordLength);
            EXPECT_FALSE(fresh.File().IsDamaged());
        }
        EXPECT_GT(watch.GivenOut(), 0U);
        EXPECT_EQ(watch.Outstanding(), 0U) << "a block of the document was never given back";
    }
}

namespace {

// An open file that grows by the bytes `grow` appends right after its size was taken, as when
// another program writes to it while it is read.
class GrowingFile : public QFile
{
public:
    GrowingFile(const QString& path, std::function<void()> grow) : QFile(path), m_grow(std::move(grow)) {}

    qint64 size() const override
    {
        const qint64 before = QFile::size();
        if (m_grow)
            std::exchange(m_grow, nullptr)();
        return before;
    }

private:
    mutable std::function<void()> m_grow;
};

} // namespace

// A file that grew while it was read is read to its end, and no array that held its bytes on the
// way is left behind in memory unwiped: the bytes of the file (traced ones every kilobyte) are
// nowhere in the process once the array read is wiped, as its reader wipes it.
TEST(DataFileReadWholeTest, AFileThatGrewWhileItWasReadLeavesNoCopyOfItsBytesBehind)
{
    const HeapKeepsFreedMemory keep;
    const TempHome home;
    const TracedBytes traced(0x51A7E);
    const auto byteAt = [&traced](qint64 i) {
        const auto inKilobyte = static_cast<std::size_t>(i % 1024);
        return inKilobyte < TracedBytes::Length ? traced.At(inKilobyte) : static_cast<char>('a' + i % 26);
    };
    const QString path = home.file("growing.qvkx");
    // Written a few bytes at a time through a small buffer of its own, wiped afterwards.
    const auto append = [&](qint64 from, qint64 to) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ASSERT_GE(fd, 0);
        char piece[512];
        for (qint64 at = from; at < to; at += qint64{sizeof piece}) {
            const qint64 n = std::min<qint64>(qint64{sizeof piece}, to - at);
            for (qint64 i = 0; i < n; ++i)
                piece[i] = byteAt(at + i);
            ASSERT_EQ(::write(fd, piece, static_cast<std::size_t>(n)), n);
        }
        dec::SecureFill(piece, sizeof piece, 0);
        ::close(fd);
    };
    constexpr qint64 kFirst = 64 * 1024;
    constexpr qint64 kGrown = 24 * 1024;
    append(0, kFirst);

    GrowingFile file(path, [&] { append(kFirst, kFirst + kGrown); });
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray image = DataFile::ReadWhole(file);
    file.close();
    ASSERT_EQ(image.size(), kFirst + kGrown);
    qint64 wrong = 0;
    for (qint64 i = 0; i < image.size(); ++i)
        wrong += image[i] != byteAt(i) ? 1 : 0;
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(traced.LeftInMemory()) << "the bytes read are found where they are";

    dec::SecureFill(image.data(), static_cast<std::size_t>(image.size()), 0);
    image = QByteArray();
    EXPECT_FALSE(traced.LeftInMemory()) << "a copy of the file's bytes was given back unwiped";
}

// The text turned into UTF-8 for the parser is wiped and given back when the load ends before the
// document takes it (here the caller's step once the text is taken fails as starting a thread
// does), in every way the text is turned.
TEST(DataDocumentLoadTest, TheTurnedTextIsWipedWhenTheLoadEndsBeforeTheDocumentTakesIt)
{
    const QString text =
        QStringLiteral("<root><linkslist><link id='1' name='caf\u00e9 %1'/></linkslist></root>")
            .arg(QString(5000, QLatin1Char('s')));
    QByteArray utf8("<?xml version='1.0' encoding='UTF-8'?>");
    utf8 += text.toUtf8();
    struct Case
    {
        const char* what;
        QByteArray bytes;
        std::size_t parts;
    };
    const Case cases[] = {
        {"UTF-16 in one run", Utf16BeWithBom(text), 1},
        {"UTF-16 in runs at once", Utf16BeWithBom(text), 3},
        {"another encoding", utf8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DataDocument document;
        PugiBlockWatch watch;
        EXPECT_THROW(document.Load(c.bytes, c.parts,
                                   [] {
                                       throw std::system_error(
                                           std::make_error_code(std::errc::resource_unavailable_try_again));
                                   }),
                     std::system_error);
        EXPECT_GT(watch.GivenOut(), 0U) << "the text was never turned";
        EXPECT_EQ(watch.Outstanding(), 0U) << "the turned text was never given back";
        EXPECT_EQ(watch.GivenBackUnwiped(), 0U);
    }
}

TEST(DataDocumentPieces, ThePiecesTogetherAreTheDocumentWhateverTheirSize)
{
    QString text = QStringLiteral("<?xml version='1.0' encoding='UTF-16'?>\n<root><linkslist>");
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("<link id='%1' name='%2' hint='%3'/>")
                    .arg(i)
                    .arg(QStringLiteral("n\u00E9 &amp; \U0001F600").repeated(i % 7))
                    .arg(QStringLiteral("x").repeated(i * 97));
    text += QStringLiteral("<admin><m1>%1</m1></admin></linkslist></root>\n")
                .arg(QStringLiteral("y").repeated(9000));
    DataDocument document;
    document.Load(Utf16BeWithBom(text));

    const auto writtenIn = [&document](qsizetype pieceBytes) {
        QList<QByteArray> pieces;
        document.WriteInPieces(pieceBytes, [&pieces](QByteArray&& piece) {
            pieces << piece;
            // The array given back may still hold the last piece's bytes: they must not leak in.
            piece.fill('#');
            return std::move(piece);
        });
        return pieces;
    };
    const QList<QByteArray> whole = writtenIn(64 * 1024 * 1024);
    ASSERT_EQ(whole.size(), 1);
    EXPECT_EQ(whole.first(), Utf16BeWithBom(text));
    // Pieces smaller than some values: those go over in a piece of their own size.
    const QList<QByteArray> pieces = writtenIn(4096);
    ASSERT_GT(pieces.size(), 10);
    EXPECT_EQ(pieces.join(), whole.first());
}

TEST(DataDocumentLoadTest, TheTextIsHandedBackOnceTakenAndOnlyThen)
{
    struct Case
    {
        const char* what;
        QByteArray bytes;
        bool taken;
        bool loads;
    };
    const Case cases[] = {
        {"a document", Utf16BeWithBom("<root><linkslist><link id='1' name='caf\u00e9'/></linkslist></root>"),
         true, true},
        {"text that is no XML", Utf16BeWithBom("<root><linkslist>"), true, false},
        {"bytes that are no UTF-16 text", Utf16BeWithBom("<root/>") + QByteArray(1, 'x'), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy of its own, so that wiping it wipes what the document was given.
        QByteArray bytes(c.bytes.constData(), c.bytes.size());
        int taken = 0;
        DataDocument document;
        const auto load = [&] {
            document.Load(bytes, 1, [&] {
                ++taken;
                // What the document reads from here must be its own: the bytes are gone.
                bytes.fill('\0');
            });
        };
        if (c.loads) {
            load();
            EXPECT_EQ(
                DataDocument::AttributeText(
                    DataDocument::FirstLink(DataDocument::FindChild(document.Root(), "linkslist")), "name"),
                QStringLiteral("caf\u00e9"));
        } else {
            EXPECT_THROW(load(), StoreError);
        }
        EXPECT_EQ(taken, c.taken ? 1 : 0);
    }
}

namespace {

// A document whose one name holds characters of every UTF-8 length, surrogate pairs among them,
// in UTF-16 of either byte order.
QByteArray linkNamed(const QString& name, QStringConverter::Encoding encoding)
{
    const QString text = QStringLiteral("<root><linkslist><link id='1' name='") + name +
                         QStringLiteral("'/></linkslist></root>");
    if (encoding == QStringConverter::Utf16BE)
        return Utf16BeWithBom(text);
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        bytes += static_cast<char>(c.unicode() & 0xFF);
        bytes += static_cast<char>(c.unicode() >> 8);
    }
    return bytes;
}

} // namespace

TEST(DataDocumentLoadTest, TextTurnedIntoUtf8InRunsAtOnceIsTheTextTurnedWhole)
{
    // Five units for four characters: over the numbers of runs below, runs begin at every kind
    // of unit, the second half of a surrogate pair among them.
    QString name;
    for (int i = 0; i < 997; ++i)
        name += QStringLiteral("a\u00e9\u20ac\U0001F600");
    for (const auto encoding : {QStringConverter::Utf16BE, QStringConverter::Utf16LE}) {
        const QByteArray bytes = linkNamed(name, encoding);
        for (std::size_t parts = 1; parts <= 64; ++parts) {
            SCOPED_TRACE(testing::Message()
                         << QStringConverter::nameForEncoding(encoding) << ", " << parts << " runs");
            DataDocument document;
            document.Load(bytes, parts, [] {});
            ASSERT_EQ(
                DataDocument::AttributeText(
                    DataDocument::FirstLink(DataDocument::FindChild(document.Root(), "linkslist")), "name"),
                name);
        }
    }
}

TEST(DataDocumentLoadTest, AFaultInAnyRunRefusesTheWholeText)
{
    const QString faults[] = {QString(QChar(0xD800)) + QLatin1Char('x'), QString(QChar(0xDC00)),
                              QString(QChar(0))};
    for (const QString& fault : faults) {
        // The fault at the start, in the middle and at the end of the name, so that it falls in
        // the first, a middle and the last run.
        for (const int at : {0, 2000, 4000}) {
            QString name(4000, QLatin1Char('n'));
            name.insert(at, fault);
            const QByteArray bytes = linkNamed(name, QStringConverter::Utf16BE);
            for (const std::size_t parts : {1, 2, 3, 4, 7}) {
                SCOPED_TRACE(testing::Message() << "fault U+" << std::hex << int{fault.at(0).unicode()}
                                                << std::dec << " at " << at << ", " << parts << " runs");
                DataDocument document;
                bool taken = false;
                EXPECT_THROW(document.Load(bytes, parts, [&] { taken = true; }), StoreError);
                EXPECT_FALSE(taken);
            }
        }
    }
}
