// The desktop's recently used documents, in a scratch data folder: read and emptied.
#include "tools/privacy/RecentDocuments.h"

#include "platform/SpecialFolders.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using testsupport::TempHome;

namespace {

// Three entries: a file address with a percent-escaped space, a file address with escaped UTF-8
// bytes, and an address that is not a file.
const QByteArray Xbel =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<xbel version=\"1.0\"\n"
    "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
    "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n>\n"
    "  <bookmark href=\"file:///home/user/Documents/Report%202024.odt\" added=\"2024-03-01T10:00:00Z\" "
    "modified=\"2024-03-01T10:00:00Z\" visited=\"2024-03-01T10:00:00Z\">\n"
    "    <info><metadata owner=\"http://freedesktop.org\"><mime:mime-type type=\"application/x\"/>"
    "<bookmark:applications><bookmark:application name=\"Writer\" exec=\"&apos;writer %u&apos;\" "
    "modified=\"2024-03-01T10:00:00Z\" count=\"1\"/></bookmark:applications></metadata></info>\n"
    "  </bookmark>\n"
    "  <bookmark href=\"file:///tmp/%C3%BCber.txt\" added=\"2024-03-02T10:00:00Z\"/>\n"
    "  <bookmark href=\"sftp://host/notes.txt\" added=\"2024-03-03T10:00:00Z\"/>\n"
    "</xbel>\n";

TEST(RecentDocumentsTest, ListsTheDocumentsOfTheDesktopsListAndEmptiesIt)
{
    TempHome home;
    const QString folder = SpecialFolderPath(SpecialFolder::Recent);
    // The Recent folder must lie inside the temporary home, so the test never reads or empties the
    // user's own list.
    ASSERT_TRUE(folder.startsWith(home.path()));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = RecentDocumentsFile(folder);
    EXPECT_EQ(path, folder + "/recently-used.xbel");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Xbel);
    }
    // File addresses come back as decoded local paths and other schemes as the address itself, in
    // the order the file lists them.
    EXPECT_EQ(ReadRecentDocuments(path),
              (QStringList{"/home/user/Documents/Report 2024.odt", QString::fromUtf8("/tmp/über.txt"),
                           "sftp://host/notes.txt"}));

    QString error;
    ASSERT_TRUE(ClearRecentDocuments(path, &error)) << error.toStdString();
    EXPECT_TRUE(ReadRecentDocuments(path).isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Clearing empties the list but keeps the file with its xbel root, rather than deleting it.
    EXPECT_TRUE(file.readAll().contains("<xbel version=\"1.0\""));
}

TEST(RecentDocumentsTest, AMissingListStaysMissing)
{
    TempHome home;
    const QString path = RecentDocumentsFile(home.file("data"));
    EXPECT_TRUE(ReadRecentDocuments(path).isEmpty());
    // Clearing a list that does not exist succeeds and leaves no file behind.
    EXPECT_TRUE(ClearRecentDocuments(path));
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
