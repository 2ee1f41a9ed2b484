// What the main window holds while its list is locked: the lock hides the list page, but a hidden
// widget still answers whoever reads it (the accessibility bus, a screen reader, any program that
// walks the window), so no widget, model or accessible interface may hold an entry's text then.
#include "DemoDataFile.h"
#include "MainWindowControls.h"
#include "MainWindowGrid.h"
#include "main/TQuillabyMain.h"
#include "main/TcsMainStyle.h"
#include "main/TtcsMinimize.h"
#include "platform/UserRegistry.h"
#include "store/Settings.h"
#include "support/FakeDialogService.h"
#include "support/TempHome.h"
#include "support/TestApplication.h"
#include "support/WorkingFolder.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMetaProperty>
#include <QSet>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>

using namespace testsupport;

namespace {

const auto* const kApplication = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

const QString kPassword = QStringLiteral("pw12");

struct SecretEntry
{
    QString name;
    QString website;
    QString comment;
    QString keyword;
};

const QList<SecretEntry> kEntries = {
    {"Harbour Credit Union", "https://harbour-cu.example/member", "pin is under the fridge", "Moneybags"},
    {"Tramway Season Pass", "https://tramway.example/login", "renews every May", "Travelcard"},
};

// Every text of an entry the window could give away.
QStringList secrets()
{
    QStringList texts;
    for (const SecretEntry& entry : kEntries)
        texts << entry.name << entry.website << entry.comment << entry.keyword;
    return texts;
}

// Where each secret text turns up: "<where>: <text>" for every find.
class SecretFinder
{
public:
    // The entries' texts, and what else the user typed that tells of them.
    explicit SecretFinder(const QStringList& typed = {}) : m_secrets(secrets() + typed) {}

    QStringList found;

    void Look(const QString& where, const QString& text)
    {
        for (const QString& secret : m_secrets) {
            if (text.contains(secret))
                found << where + QStringLiteral(": ") + secret;
        }
    }

    // Every string property of every object of the window: texts, tooltips, titles, accessible
    // names and descriptions, current texts.
    void WalkObjects(QObject& root)
    {
        QList<QObject*> objects = root.findChildren<QObject*>();
        objects.prepend(&root);
        for (QObject* object : objects) {
            const QMetaObject* meta = object->metaObject();
            for (int i = 0; i < meta->propertyCount(); ++i) {
                const QMetaProperty property = meta->property(i);
                const int type = property.metaType().id();
                if (type != QMetaType::QString && type != QMetaType::QStringList)
                    continue;
                const QVariant value = property.read(object);
                const QString text =
                    type == QMetaType::QString ? value.toString() : value.toStringList().join('\n');
                Look(describe(object) + "." + property.name(), text);
            }
            if (auto* model = qobject_cast<QAbstractItemModel*>(object))
                WalkModel(*model, describe(object));
        }
    }

    // The accessible interfaces from the window down, as a screen reader reads them.
    void WalkAccessible(QObject& root)
    {
        QList<QAccessibleInterface*> pending{QAccessible::queryAccessibleInterface(&root)};
        QSet<QAccessibleInterface*> seen;
        while (!pending.isEmpty() && seen.size() < 50000) {
            QAccessibleInterface* node = pending.takeFirst();
            if (node == nullptr || !node->isValid() || seen.contains(node))
                continue;
            seen.insert(node);
            for (const QAccessible::Text kind :
                 {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help})
                Look(QStringLiteral("accessible %1").arg(node->role()), node->text(kind));
            for (int i = 0; i < node->childCount(); ++i)
                pending << node->child(i);
        }
        accessibleNodes = static_cast<int>(seen.size());
    }

    int accessibleNodes = 0;

private:
    QStringList m_secrets;

    static QString describe(QObject* object)
    {
        return QString::fromLatin1(object->metaObject()->className()) + "/" + object->objectName();
    }

    void WalkModel(const QAbstractItemModel& model, const QString& where, const QModelIndex& parent = {})
    {
        for (int column = 0; column < model.columnCount(parent); ++column) {
            if (!parent.isValid())
                Look(where + " header", model.headerData(column, Qt::Horizontal).toString());
            for (int row = 0; row < model.rowCount(parent); ++row) {
                const QModelIndex index = model.index(row, column, parent);
                for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::StatusTipRole),
                                       int(Qt::WhatsThisRole), int(Qt::AccessibleTextRole),
                                       int(Qt::AccessibleDescriptionRole)})
                    Look(where + " cell", model.data(index, role).toString());
                if (column == 0 && model.hasChildren(index))
                    WalkModel(model, where, index);
            }
        }
    }
};

// Where the window gives an entry or the typed texts away, one find a line; empty when nowhere.
std::string secretsIn(TQuillabyMain& window, const QStringList& typed = {})
{
    SecretFinder finder(typed);
    finder.WalkObjects(window);
    finder.WalkAccessible(window);
    return finder.found.join('\n').toStdString();
}

class LockedListContentsTest : public ::testing::Test
{
protected:
    LockedListContentsTest()
    {
        UserRegistry().WriteString(TtcsMinimize::RegistryKey(), "Hide", "False");
        EntryStore store;
        store.SetDataFile(GetProductDocumentsDir() + "qvk-data.qvkx");
        store.MasterPassword = kPassword;
        for (const SecretEntry& secret : kEntries) {
            caBlock entry;
            InitBlock(entry);
            entry.New = true;
            entry.name = secret.name;
            entry.website = secret.website;
            entry.hint = secret.comment;
            entry.keywords = secret.keyword;
            EXPECT_TRUE(store.ReadWriteXMLBlock(entry));
        }
        window = std::make_unique<TQuillabyMain>();
        window->show();
        QApplication::setActiveWindow(window.get());
        // The start, which the window's showing queues, finds the file behind its password.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->Session().Locked() && passwordPageShown(); }));
    }
    ~LockedListContentsTest() override { window.reset(); }

    bool passwordPageShown() const
    {
        return Control<QStackedWidget>(*window, "nb")->currentWidget() ==
               Control<QLineEdit>(*window, "edtPass")->parentWidget();
    }

    void typePassword(const QString& password)
    {
        auto* box = Control<QLineEdit>(*window, "edtPass");
        ASSERT_EQ(QApplication::focusWidget(), box);
        QTest::keyClicks(box, password);
        QTest::keyClick(box, Qt::Key_Return);
    }

    QStringList keywordRows() const
    {
        QStringList rows;
        auto* keywords = Control<QTableWidget>(*window, "grKeywords");
        for (int row = 0; row < keywords->rowCount(); ++row)
            rows << keywords->item(row, 0)->text();
        return rows;
    }

    TempHome home;
    WorkingFolder workingFolder{home.file("cwd")};
    FakeDialogService dialogs;
    TcsMainStyle style;
    std::unique_ptr<TQuillabyMain> window;
};

} // namespace

TEST_F(LockedListContentsTest, NoWidgetHoldsAnEntryWhileTheListIsLockedAndAllComesBackOnUnlock)
{
    // Locked from the start: the list was read to find the file's password, but not shown.
    EXPECT_EQ(secretsIn(*window), "") << "at the start";

    ASSERT_NO_FATAL_FAILURE(typePassword(kPassword));
    ASSERT_FALSE(window->Session().Locked());
    ASSERT_EQ(shownNames(*window), (QStringList{kEntries.at(0).name, kEntries.at(1).name}));

    // The second entry selected, the mouse over it: its tooltip is the grid's.
    auto* grid = Control<QTableView>(*window, "passgrid");
    const QRect second = grid->visualRect(grid->model()->index(1, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, second.center());
    // Two moves: a move to where the pointer already is (from an earlier test) is no move at all.
    QTest::mouseMove(grid->viewport(), second.center() - QPoint(2, 0));
    QTest::mouseMove(grid->viewport(), second.center() + QPoint(1, 0));
    const int selectedId = window->SelectedId();
    ASSERT_NE(selectedId, 0);
    ASSERT_TRUE(grid->toolTip().contains(kEntries.at(1).comment));

    // Unlocked, every secret can be read: the search below is able to find them.
    SecretFinder unlocked;
    unlocked.WalkObjects(*window);
    unlocked.WalkAccessible(*window);
    for (const QString& secret : secrets())
        EXPECT_TRUE(unlocked.found.filter(secret).size() > 0) << secret.toStdString();
    EXPECT_GT(unlocked.accessibleNodes, 20);

    // Locked with its shortcut, and still locked after a wrong password.
    QTest::keyClick(grid, Qt::Key_U, Qt::ControlModifier);
    ASSERT_TRUE(window->Session().Locked());
    EXPECT_EQ(secretsIn(*window), "") << "after the lock";
    ASSERT_NO_FATAL_FAILURE(typePassword("wrong"));
    ASSERT_TRUE(window->Session().Locked());
    EXPECT_EQ(secretsIn(*window), "") << "after a wrong password";

    // The right password brings the list back as it was: rows, keywords and the selection.
    ASSERT_NO_FATAL_FAILURE(typePassword(kPassword));
    ASSERT_FALSE(window->Session().Locked());
    EXPECT_EQ(shownNames(*window), (QStringList{kEntries.at(0).name, kEntries.at(1).name}));
    EXPECT_EQ(keywordRows(), (QStringList{EntryLists::AllSites(), "Moneybags", "Travelcard"}));
    EXPECT_EQ(window->SelectedId(), selectedId);
    EXPECT_TRUE(dialogs.messages.isEmpty());
}

TEST_F(LockedListContentsTest, TheSearchBoxHoldsNothingOfASearchWhileLockedAndHasItBackOnUnlock)
{
    ASSERT_NO_FATAL_FAILURE(typePassword(kPassword));
    ASSERT_FALSE(window->Session().Locked());
    auto* search = Control<QComboBox>(*window, "edtSearch");
    QTest::mouseClick(search->lineEdit(), Qt::LeftButton);
    ASSERT_TRUE(QApplication::focusWidget() == search || search->isAncestorOf(QApplication::focusWidget()));

    // A search for an entry by the start of its name, typed and then taken with Enter.
    const QString typed = QStringLiteral("Tramway Sea");
    QTest::keyClicks(QApplication::focusWidget(), typed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(shownNames(*window), QStringList{kEntries.at(1).name});
    SecretFinder unlocked({typed});
    unlocked.WalkObjects(*window);
    unlocked.WalkAccessible(*window);
    EXPECT_FALSE(unlocked.found.filter(typed).isEmpty()) << "the search below can find the typed text";

    // Locked with its shortcut in the search box: neither the box nor its list holds the search.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::ControlModifier);
    ASSERT_TRUE(window->Session().Locked());
    EXPECT_EQ(secretsIn(*window, {typed}), "") << "after the lock";
    EXPECT_EQ(search->currentText(), "");
    EXPECT_EQ(search->count(), 0);
    EXPECT_FALSE(search->lineEdit()->isUndoAvailable()) << "an undo in the box would bring it back";
    ASSERT_NO_FATAL_FAILURE(typePassword("wrong"));
    EXPECT_EQ(secretsIn(*window, {typed}), "") << "after a wrong password";

    // To the tray and back: on a desktop with a notification area the window is hidden there and
    // shown again (this platform has none, so the test hides and shows it), and each showing reads
    // the lists anew behind the password page.
    const QSignalSpy reread(&window->Session(), &Session::RowsChanged);
    window->hide();
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return reread.count() > 0; }));
    ASSERT_EQ(QApplication::focusWidget(), Control<QLineEdit>(*window, "edtPass"));
    EXPECT_EQ(secretsIn(*window, {typed}), "") << "back from the tray";

    // The right password gives the search back with the list it filters.
    ASSERT_NO_FATAL_FAILURE(typePassword(kPassword));
    ASSERT_FALSE(window->Session().Locked());
    EXPECT_EQ(search->currentText(), typed);
    EXPECT_EQ(shownNames(*window), QStringList{kEntries.at(1).name});
    EXPECT_TRUE(dialogs.messages.isEmpty());
}
