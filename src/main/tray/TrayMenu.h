// The log-on part of the tray icon's menu: one submenu per keyword row, each holding the entries
// listed under that keyword, and in each entry's submenu "Logon" and "Logon and Submit". The menu's
// own fixed items come first and are left alone; the keyword submenus are rebuilt whenever the
// menu opens.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QAction;
class QMenu;

struct TrayEntry
{
    int id = 0;
    QString name;
    QString keywords;
};

class TrayMenu : public QObject
{
    Q_OBJECT

public:
    // The Tag of the keyword submenus; the log-on items carry the entry's id instead.
    static constexpr int KeywordTag = 99;
    static const QString& LogonCaption();
    static const QString& LogonAndSubmitCaption();

    // The menu's first fixedItems actions are its own; the keyword submenus go after them.
    TrayMenu(QMenu* menu, int fixedItems);

    // Takes every keyword submenu out of the menu, from the last to the first.
    void RemoveKeywordItems();
    // One submenu per keyword row, in the rows' order, after the fixed items.
    void AddKeywordItems(const QStringList& keywordRows);
    // Lists each entry, in the given (file) order, under every keyword submenu it belongs to.
    void TrayLaunchAdd(const QList<TrayEntry>& entries);

    // An entry belongs under "All Sites", and under a keyword whose text followed by a blank occurs,
    // with its exact case, in the entry's keywords followed by a blank.
    static bool BelongsUnder(const QString& caption, const QString& keywords);
    // The order of entry names in a submenu: the letters a to z upper-cased, then the character
    // codes; negative, zero or positive as for a comparison.
    static int CompareNames(const QString& a, const QString& b);
    // The caption of a menu item as the user typed it: menus show "&" only when it is doubled.
    static QString Caption(const QAction* action);

signals:
    void logonRequested(int id, bool submit);

private:
    void addEntry(QMenu* keywordMenu, const TrayEntry& entry);

    QMenu* m_menu;
    int m_fixedItems;
};
