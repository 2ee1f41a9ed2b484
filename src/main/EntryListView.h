// What the commands need of the window's entry list: the selection, the hint in the status bar,
// and showing the rows again after a change.
#pragma once

#include <QList>
#include <QStringList>

class EntryListView
{
public:
    virtual ~EntryListView() = default;

    // The selected entry's id, or 0.
    virtual int SelectedId() const = 0;
    // The ids of the selected rows, from the last row to the first.
    virtual QList<int> SelectedIdsFromLast() const = 0;
    // The current row's position, or -1.
    virtual int CurrentRow() const = 0;
    // Selects the row of the entry with the id; false when the list shows no such row.
    virtual bool SelectEntryRow(int id) = 0;
    virtual void ShowSelectItemHint() = 0;
    // The keywords the keyword list shows.
    virtual QStringList KeywordRows() const = 0;
    // Reads the lists anew with the filters the window shows.
    virtual void LoadLists() = 0;
    virtual void ShowEntryRows() = 0;
    // One row changed in place, as the session's lists now hold it.
    virtual void ShowEntryRow(int row) = 0;
    virtual void ShowKeywordRows() = 0;
};

// What the file commands, the tray and the start-up need of the window.
class MainView
{
public:
    virtual ~MainView() = default;

    // Reads the lists anew with the filters the window shows.
    virtual void LoadLists() = 0;
    // The keywords the keyword list shows.
    virtual QStringList KeywordRows() const = 0;
    // The lock command, with what the password box holds.
    virtual void LockCommand() = 0;
    // The first-password page for a new file at the path, its first box focused.
    virtual void ShowFirstPasswordPage(const QString& path) = 0;
    // To the tray, or to the task bar without a notification area.
    virtual void HideToTray() = 0;
    // The window, or the dialog over it, comes to the front: a later start asked for it.
    virtual void WMActivateInstance() = 0;
    // The "Add using Browser" page is shown: the user is adding an entry.
    virtual bool AddWizardShown() const = 0;
};
