// Data files of realistic entries for the benchmarks: every entry carries the 34 attributes the
// editor writes and about 1 KB of notes, as a collection grown over years does.
#pragma once

#include "platform/Windows1252.h"
#include "store/DataDocument.h"
#include "store/DataFile.h"
#include "store/EntryStore.h"
#include "store/ValueConversions.h"

#include <QFile>
#include <QTemporaryDir>
#include <map>
#include <memory>

namespace bench {

inline QByteArray noteOfAbout1K(int seed)
{
    QByteArray rtf("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\pard\\plain\\f0\\fs20 ");
    while (rtf.size() < 1000)
        rtf += "Notes about account " + QByteArray::number(seed) +
               ": caf\xE9, r\xE9sum\xE9, \\'e9t\\'e9. \\par ";
    return rtf + "}";
}

inline caBlock realisticEntry(int i)
{
    caBlock block;
    InitBlock(block, QDate(2026, 12, 12));
    block.New = true;
    block.name = QStringLiteral("Site number %1 — Online Banking").arg(i);
    block.website = QStringLiteral("https://www.example%1.com/account/login?next=/home").arg(i);
    block.websiteF = QStringLiteral("https://www.example%1.com/").arg(i);
    block.pass = QStringLiteral("username=user%1@example.com|password=Xy7#pQ2!vL9$%1|remember=on|").arg(i);
    block.keywords = QStringLiteral("Bank, Finance, Group%1").arg(i % 20);
    block.comment = noteOfAbout1K(i);
    block.hint = QStringLiteral("Notes about account %1").arg(i);
    block.Browser = QStringLiteral("IE");
    block.Window = QStringLiteral("NORMAL");
    block.Count = i;
    block.dtLastV = QDateTime(QDate(2026, 11, 1), QTime(10, 11, 12));
    return block;
}

// Ids are odd (1, 3, 5, ...), as in a collection some of whose entries were deleted.
inline int IdInTheMiddle(int entries)
{
    return entries + 1;
}

// A collection written once; each benchmark starts from its bytes. The first entry is
// `first` when given (a log-on needs one of its own), else a realistic one.
struct Collection
{
    explicit Collection(int entries, const caBlock* first = nullptr)
    {
        path = dir.filePath("bench.qvkx");
        {
            EntryStore store;
            store.SetDataFile(path);
            caBlock block = first ? *first : realisticEntry(0);
            block.New = true;
            store.ReadWriteXMLBlock(block);
            firstId = block.id;
        }
        // The rest in one document, so that building the fixture stays linear.
        DataDocument document;
        DataFile file;
        file.SetPath(path);
        file.Read(document);
        pugi::xml_node list = DataDocument::FindChild(document.Root(), "linkslist");
        const pugi::xml_node templateLink = list.first_child();
        for (int i = 1; i < entries; ++i) {
            pugi::xml_node link = list.append_copy(templateLink);
            const caBlock block = realisticEntry(i);
            DataDocument::SetAttribute(link, "id", QString::number(2 * i + 1));
            DataDocument::SetAttribute(link, "name", block.name);
            DataDocument::SetAttribute(link, "website", block.website);
            DataDocument::SetAttribute(link, "websiteF", block.websiteF);
            DataDocument::SetAttribute(link, "pass", block.pass);
            DataDocument::SetAttribute(link, "keywords", block.keywords);
            DataDocument::SetAttribute(link, "comment", Windows1252ToText(block.comment));
            DataDocument::SetAttribute(link, "hint", block.hint);
        }
        DataDocument::SetChildText(DataDocument::FindChild(document.Root(), "autonumber"), "number",
                                   QString::number(2 * entries + 1));
        file.Write(document);
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        image = f.readAll();
    }

    void restore() const
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(image);
    }

    QTemporaryDir dir;
    QString path;
    QByteArray image;
    int firstId = 0;
};

// One collection per size for the run of a benchmark program.
inline const Collection& collection(int entries)
{
    static std::map<int, std::unique_ptr<Collection>> made;
    std::unique_ptr<Collection>& c = made[entries];
    if (!c)
        c = std::make_unique<Collection>(entries);
    return *c;
}

} // namespace bench
