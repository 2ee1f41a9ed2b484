/*
 * Reads and empties the desktop's recently used list, an XBEL file in the recent folder.
 * RecentDocumentsFile makes its path, which is empty when there is no folder. The other two
 * functions treat an empty or missing path as nothing to do, giving no documents and reporting
 * success.
 */
#include "tools/privacy/RecentDocuments.h"

#include "platform/AtomicFile.h"

#include <QFile>
#include <QUrl>
#include <QXmlStreamReader>

QString RecentDocumentsFile(const QString& recentFolder)
{
    if (recentFolder.isEmpty())
        return {};
    return recentFolder + QStringLiteral("/recently-used.xbel");
}

QStringList ReadRecentDocuments(const QString& path)
{
    QStringList documents;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return documents;
    QXmlStreamReader xml(&file);
    while (xml.readNextStartElement()) {
        // A root element other than "xbel" ends the read with no documents.
        if (xml.name() != QLatin1String("xbel"))
            return documents;
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("bookmark")) {
                const QString href = xml.attributes().value(QLatin1String("href")).toString();
                const QUrl url(href);
                // file: addresses become local paths. Any other address is kept as written, and a
                // bookmark without an href adds nothing.
                if (!href.isEmpty())
                    documents << (url.isLocalFile() ? url.toLocalFile() : href);
            }
            // Skips the rest of this element, nested parts included, so only direct children of
            // the root are looked at.
            xml.skipCurrentElement();
        }
    }
    return documents;
}

bool ClearRecentDocuments(const QString& path, QString* error)
{
    if (path.isEmpty() || !QFile::exists(path))
        return true;
    // The empty list as the desktop's own programs write it.
    const QByteArray empty =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<xbel version=\"1.0\"\n"
        "      xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\"\n"
        "      xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\"\n"
        "></xbel>";
    // The file is replaced whole, so every bookmark goes, not only those that were listed.
    return ReplaceFileAtomically(path, empty, error);
}
