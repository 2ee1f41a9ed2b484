// The list page of the main window: the search box, the keyword list beside the entry grid, and
// the grid's menu. It shows the session's lists, hands the user's search, keyword, sort and
// show-deleted choices to the session, and runs the grid's commands through their actions.
#pragma once

#include "main/EntryListView.h"
#include "store/EntryLists.h"

#include <QWidget>
#include <functional>

class CommandActions;
class EntryTableModel;
class QCheckBox;
class QComboBox;
class QMenu;
class QTableView;
class QTableWidget;
class Session;

class EntryListPage : public QWidget, public EntryListView
{
    Q_OBJECT

public:
    EntryListPage(Session& session, CommandActions& commands, QWidget* parent);

    int SelectedId() const override;
    QList<int> SelectedIdsFromLast() const override;
    int CurrentRow() const override;
    bool SelectEntryRow(int id) override;
    void ShowSelectItemHint() override;
    QStringList KeywordRows() const override;
    void LoadLists() override;
    void ShowEntryRows() override;
    void ShowEntryRow(int row) override;
    void ShowKeywordRows() override;
    void Clear();
    // True while the lock hides the page: its widgets then hold no entry at all.
    bool Concealed() const { return m_concealed; }

    // The search the list is filtered by: the box's text, which the lock takes out of the box and
    // gives back.
    QString SearchText() const;
    // A key in the search box: the rows for its text.
    void edtSearchKeyUp();
    // A keyword's row, or the keyword list's header (row -1).
    void grKeywordsCellClick(int row, const QString& keyword);
    // The "Links" column's direction, turned by a click on its header.
    void gridlinkSortChanged(bool ascending);
    void cbShowDeletedClick();

    // Tells whether tooltips are to wait (while the edit command puts its button back).
    void SetTooltipsPaused(std::function<bool()> paused) { m_tooltipsPaused = std::move(paused); }

signals:
    // The grid's position for the status bar: "selected/-/count" or "row/row/count".
    void PositionShown(const QString& text);
    // A hint for the status bar's first panel.
    void HintShown(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildSearchPanel();
    void BuildKeywordList();
    void BuildGrid();
    QMenu* BuildGridMenu();
    void passgridKeyDown(QKeyEvent* event);
    void passgridMouseMove();
    // Empties the page when the lock hides it, and fills it again, with its selection and scroll
    // position, when the lock lets it be seen again.
    void FollowLock();
    void Conceal();
    void Reveal();
    // Puts the text into the search box as the lock leaves or finds it, without a new search.
    void SetSearchBoxText(const QString& text);

    Session& m_session;
    CommandActions& m_commands;
    std::function<bool()> m_tooltipsPaused;
    QComboBox* edtSearch = nullptr;
    QCheckBox* cbShowDeleted = nullptr;
    QTableWidget* grKeywords = nullptr;
    QTableView* passgrid = nullptr;
    EntryTableModel* passgridModel = nullptr;

    bool m_concealed = false;
    // What the page showed when the lock came, put back when it goes.
    struct ShownPlace
    {
        QString searchText;
        QList<int> selectedIds;
        int currentId = 0;
        int gridScroll = 0;
        int keywordRow = -1;
        int keywordScroll = 0;
    } m_shownPlace;
};
