/*
 * Builds the log-on part of a tray menu: after the menu's first fixedItems actions it inserts one
 * keyword submenu per row, marked by KeywordTag, and fills each with a submenu per entry holding
 * the two log-on actions. RemoveKeywordItems clears the previous keyword submenus; AddKeywordItems
 * must run before TrayLaunchAdd, which finds its targets by that tag. Choosing an item emits
 * logonRequested with the entry's id and whether to submit.
 */
#include "main/tray/TrayMenu.h"

#include "store/EntryLists.h"
#include "store/Helpers.h"

#include <QAction>
#include <QMenu>

namespace {

// Doubles every "&" so that Qt shows it rather than taking it as a mnemonic mark: "A&B" becomes
// "A&&B". Caption undoes this.
QString menuText(QString caption)
{
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace

const QString& TrayMenu::LogonCaption()
{
    static const QString caption = QStringLiteral("Logon");
    return caption;
}

const QString& TrayMenu::LogonAndSubmitCaption()
{
    static const QString caption = QStringLiteral("Logon and Submit");
    return caption;
}

TrayMenu::TrayMenu(QMenu* menu, int fixedItems) : QObject(menu), m_menu(menu), m_fixedItems(fixedItems) {}

void TrayMenu::RemoveKeywordItems()
{
    // A copy of the list, so removing actions does not disturb the loop.
    const QList<QAction*> actions = m_menu->actions();
    for (auto it = actions.crbegin(); it != actions.crend(); ++it) {
        QAction* action = *it;
        if (action->data().toInt() != KeywordTag)
            continue;
        m_menu->removeAction(action);
        // A keyword item is its submenu's menuAction, which the submenu owns, so deleting the
        // submenu removes the action too.
        if (QMenu* submenu = action->menu())
            delete submenu;
        else
            delete action;
    }
}

void TrayMenu::AddKeywordItems(const QStringList& keywordRows)
{
    for (int i = 0; i < keywordRows.size(); ++i) {
        auto* submenu = new QMenu(menuText(keywordRows.at(i)), m_menu);
        submenu->menuAction()->setData(KeywordTag);
        // value() gives nullptr past the end, and insertMenu then appends. With fixedItems 3, row
        // 0 goes before index 3 and row 1 before index 4, so the rows keep their order.
        m_menu->insertMenu(m_menu->actions().value(i + m_fixedItems), submenu);
    }
}

void TrayMenu::TrayLaunchAdd(const QList<TrayEntry>& entries)
{
    for (const TrayEntry& entry : entries) {
        for (QAction* item : m_menu->actions()) {
            if (item->data().toInt() == KeywordTag && item->menu() &&
                BelongsUnder(Caption(item), entry.keywords))
                addEntry(item->menu(), entry);
        }
    }
}

bool TrayMenu::BelongsUnder(const QString& caption, const QString& keywords)
{
    if (caption == EntryLists::AllSites())
        return true;
    // Appending a blank to both means the caption must be followed by a blank or the end of
    // keywords: keywords "Mail Work" hold "Work" but not "Mai".
    return StrContains(keywords + QLatin1Char(' '), caption + QLatin1Char(' '));
}

int TrayMenu::CompareNames(const QString& a, const QString& b)
{
    // Both sides are upper-cased first, so "apple" sorts before "Banana".
    return AsciiUpperCase(a).compare(AsciiUpperCase(b), Qt::CaseSensitive);
}

QString TrayMenu::Caption(const QAction* action)
{
    return action->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
}

void TrayMenu::addEntry(QMenu* keywordMenu, const TrayEntry& entry)
{
    auto* submenu = new QMenu(menuText(entry.name), keywordMenu);
    for (const QString& caption : {LogonCaption(), LogonAndSubmitCaption()}) {
        QAction* item = submenu->addAction(caption);
        item->setData(entry.id);
        const int id = entry.id;
        const bool submit = caption == LogonAndSubmitCaption();
        connect(item, &QAction::triggered, this, [this, id, submit] { emit logonRequested(id, submit); });
    }
    // Before the first entry whose name is not smaller, so among equal names the later entry of
    // the file comes first.
    QAction* before = nullptr;
    for (QAction* child : keywordMenu->actions()) {
        if (CompareNames(entry.name, Caption(child)) <= 0) {
            before = child;
            break;
        }
    }
    // A null before, when no child is greater or equal, appends the submenu at the end.
    keywordMenu->insertMenu(before, submenu);
}
