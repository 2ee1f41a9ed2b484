// Writes the data-file template "default.qvd" that a first start copies into place: a data file
// in the program's own format, made by the program's own store code, holding a few demonstration
// entries and no master password (the first start asks for one).
#include "store/EntryStore.h"
#include "store/caBlock.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

namespace {

// One demonstration entry's text, held as UTF-8 literals and copied field by field into a caBlock
// in main.
struct Demo
{
    const char* name;
    const char* website;
    const char* websiteF;
    const char* pass;
    const char* keywords;
    const char* hint;
};

// Each element becomes one entry, written in this order. Only the bank entry has a websiteF, so it
// alone is marked Specific. The pass strings hold name=value pairs, each ended by "|".
const Demo kDemos[] = {
    {"Example Web Mail", "https://mail.example.com/login", "", "username=your.name@example.com|password=|",
     "Mail, Demo", "A web mail log-on: replace the user name, type your password in the entry editor."},
    {"Example Online Bank", "https://bank.example.org/signin", "https://bank.example.org/", "customer=|pin=|",
     "Finance, Demo", "Opens the bank's main page first, then its sign-in page."},
    {"Example Shop", "https://shop.example.net/account/login", "", "email=|password=|", "Shopping, Demo",
     "A shop account."},
    {"Quillaby Help", "https://www.morvenne.com/help/?scr=qb", "", "", "Help", "The maker's help pages."},
    {"Documents Folder", "~/Documents", "", "", "Local", "A folder: Logon opens it in the file manager."},
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // Exactly one argument, the output path, is accepted; anything else exits with 2, apart from
    // the 1 used for a write failure.
    if (argc != 2) {
        QTextStream(stderr) << "usage: make_template <output file>\n";
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    // Deletes any file already at the path before the store is pointed at it; the result is
    // ignored, so a missing file is fine.
    QFile::remove(output);
    EntryStore store;
    store.SetDataFile(output);
    // A fixed date, so every run stamps the entries alike.
    const QDate created(2026, 1, 1);
    for (const Demo& demo : kDemos) {
        caBlock block;
        InitBlock(block, created);
        block.New = true;
        block.name = QString::fromUtf8(demo.name);
        block.website = QString::fromUtf8(demo.website);
        block.websiteF = QString::fromUtf8(demo.websiteF);
        block.Specific = !block.websiteF.isEmpty();
        block.pass = QString::fromUtf8(demo.pass);
        block.keywords = QString::fromUtf8(demo.keywords);
        block.hint = QString::fromUtf8(demo.hint);
        block.Browser = QStringLiteral("IE");
        block.Window = QStringLiteral("NORMAL");
        // Each block is written as soon as it is filled; the first failure exits with 1.
        if (!store.ReadWriteXMLBlock(block)) {
            QTextStream(stderr) << "cannot write " << output << "\n";
            return 1;
        }
    }
    return 0;
}
