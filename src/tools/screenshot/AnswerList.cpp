/*
 * Gives AnswerList its accessibility. A factory installed by the constructor hands assistive
 * technology an AnswerListAccessible for the list. That interface numbers one child per cell,
 * header row first and then each row's cells, and caches them by number as registered interfaces.
 * The cells read their text, description, check state and enabled flag from the model.
 * SetRowEnabled clears ItemIsEnabled and stores the reason in each column's tooltip and
 * AccessibleDescriptionRole, so a screen reader sees that row's cells as disabled, with the reason
 * as their description. A cached cell that has stopped being valid is dropped and built again.
 */
#include "tools/screenshot/AnswerList.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QWindow>

namespace {

// What every cell of the list has in common: no object, no children, the list as its parent.
class AnswerListPart : public QAccessibleInterface
{
public:
    // m_list is a QPointer: a cell that outlives the list reports itself invalid and has no
    // window.
    explicit AnswerListPart(AnswerList* list) : m_list(list) {}

    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    // The list's own interface, as the factory below supplies it.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_list); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

protected:
    QPointer<AnswerList> m_list;
};

// A cell of a row: its text, its row's hint as its description, and its row's state, a row that
// cannot be answered disabled.
class AnswerCell : public AnswerListPart, public QAccessibleActionInterface
{
public:
    AnswerCell(AnswerList* list, const QModelIndex& index) : AnswerListPart(list), m_index(index) {}

    // The persistent index follows rows as they move and becomes invalid when its row is removed,
    // which lets AnswerListAccessible rebuild the cell.
    bool isValid() const override { return m_list && m_index.isValid(); }
    QAccessible::Role role() const override { return QAccessible::TreeItem; }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        // The name prefers AccessibleTextRole and falls back to the shown text when that is empty.
        if (kind == QAccessible::Name) {
            const QString name = m_index.data(Qt::AccessibleTextRole).toString();
            return name.isEmpty() ? m_index.data(Qt::DisplayRole).toString() : name;
        }
        if (kind == QAccessible::Description)
            return m_index.data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // visualRect is in viewport coordinates and is mapped to the screen; a null rect, for a
        // cell not laid out, is returned as it is.
        const QRect cell = m_list->visualRect(m_index);
        return cell.isNull() ? cell : QRect(m_list->viewport()->mapToGlobal(cell.topLeft()), cell.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        const Qt::ItemFlags flags = m_index.flags();
        const bool enabled = flags.testFlag(Qt::ItemIsEnabled);
        // Mirrors ItemIsEnabled, the flag SetRowEnabled clears.
        state.disabled = !enabled;
        // A cell scrolled out of the viewport counts as invisible.
        state.invisible = !m_list->viewport()->rect().intersects(m_list->visualRect(m_index));
        const QItemSelectionModel* selection = m_list->selectionModel();
        state.selected = selection->isSelected(m_index);
        state.focused = selection->currentIndex() == m_index;
        const QVariant check = m_index.data(Qt::CheckStateRole);
        // Check state is reported only for a checkable item that has a check value;
        // PartiallyChecked gives the mixed state.
        if (flags.testFlag(Qt::ItemIsUserCheckable) && check.isValid()) {
            state.checkable = true;
            state.checked = check.toInt() == Qt::Checked;
            state.checkStateMixed = check.toInt() == Qt::PartiallyChecked;
        }
        // The list passes over a row that cannot be answered: it cannot be chosen either.
        state.selectable = enabled && flags.testFlag(Qt::ItemIsSelectable);
        state.focusable = state.selectable;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Only the action interface is offered; other interface types get null.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    // As with the cells of other item views, "toggle" selects the row or lets it go.
    QStringList actionNames() const override
    {
        // A row that cannot be selected offers no action.
        return isValid() && state().selectable ? QStringList{toggleAction()} : QStringList{};
    }
    void doAction(const QString& name) override
    {
        // Besides the name, the cell must still offer the action, so a toggle on a disabled row
        // does nothing.
        if (name != toggleAction() || !actionNames().contains(name))
            return;
        QItemSelectionModel* selection = m_list->selectionModel();
        // A selected row is deselected; otherwise ClearAndSelect makes it the only selection. Rows
        // extends either change to the whole row.
        selection->select(m_index, (selection->isSelected(m_index) ? QItemSelectionModel::Deselect
                                                                   : QItemSelectionModel::ClearAndSelect) |
                                       QItemSelectionModel::Rows);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPersistentModelIndex m_index;
};

// A cell of the header row, which the list keeps hidden.
class AnswerHeaderCell : public AnswerListPart
{
public:
    AnswerHeaderCell(AnswerList* list, int column) : AnswerListPart(list), m_column(column) {}

    // A column dropped from the list makes its header cell invalid.
    bool isValid() const override { return m_list && m_column < m_list->columnCount(); }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }

    QString text(QAccessible::Text kind) const override
    {
        if (!isValid() || kind != QAccessible::Name)
            return {};
        const QAbstractItemModel* model = m_list->model();
        // Same fallback as the row cells: accessible text first, then the header's shown text.
        const QString name = model->headerData(m_column, Qt::Horizontal, Qt::AccessibleTextRole).toString();
        return name.isEmpty() ? model->headerData(m_column, Qt::Horizontal).toString() : name;
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QHeaderView* header = m_list->header();
        // The section's position and size within the header, mapped to screen coordinates.
        return QRect(header->mapToGlobal(QPoint(header->sectionViewportPosition(m_column), 0)),
                     QSize(header->sectionSize(m_column), header->height()));
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (isValid()) {
            // The list keeps its header hidden, so these cells normally report invisible.
            state.invisible = !m_list->header()->isVisible();
            state.disabled = !m_list->header()->isEnabled();
        }
        return state;
    }

private:
    int m_column;
};

// The list, its children numbered as a tree view numbers them in the accessibility events it
// sends (the focus moving to a row, for one): the header row's cells first, then the rows' cells,
// row by row.
class AnswerListAccessible : public QAccessibleWidget
{
public:
    explicit AnswerListAccessible(AnswerList* list) : QAccessibleWidget(list, QAccessible::Tree) {}
    ~AnswerListAccessible() override
    {
        // The cached cells are registered with QAccessible, so they are freed through their ids
        // when the list's interface goes.
        for (const QAccessible::Id id : std::as_const(m_children))
            QAccessible::deleteAccessibleInterface(id);
    }
    AnswerListAccessible(const AnswerListAccessible&) = delete;
    AnswerListAccessible& operator=(const AnswerListAccessible&) = delete;

    // One header row plus every top-level row, times the columns: 3 rows of 2 columns give 8
    // children, 0-1 for the header and 2-7 for the cells.
    int childCount() const override { return (list()->topLevelItemCount() + 1) * list()->columnCount(); }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // A cached cell is reused while it is valid; otherwise it is freed and built anew, after
        // its row was removed for example.
        if (const auto kept = m_children.constFind(index); kept != m_children.constEnd()) {
            QAccessibleInterface* cell = QAccessible::accessibleInterface(*kept);
            if (cell && cell->isValid())
                return cell;
            QAccessible::deleteAccessibleInterface(*kept);
            m_children.remove(index);
        }
        const int columns = list()->columnCount();
        QAccessibleInterface* cell = nullptr;
        if (index < columns)
            cell = new AnswerHeaderCell(list(), index);
        else
            cell = new AnswerCell(list(), list()->model()->index(index / columns - 1, index % columns));
        // Registering gives the cell an id; the cache holds only the id.
        m_children.insert(index, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Only cells handed out by child() are found; any other interface gets -1.
        const QAccessible::Id id = QAccessible::uniqueId(const_cast<QAccessibleInterface*>(child));
        for (auto kept = m_children.constBegin(); kept != m_children.constEnd(); ++kept) {
            if (kept.value() == id)
                return kept.key();
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        // The screen point is mapped into the viewport; a point outside every cell gives an
        // invalid index and so no child.
        return childOf(list()->indexAt(list()->viewport()->mapFromGlobal(QPoint(x, y))));
    }

    QAccessibleInterface* focusChild() const override { return childOf(list()->currentIndex()); }

private:
    AnswerList* list() const { return static_cast<AnswerList*>(widget()); }

    QAccessibleInterface* childOf(const QModelIndex& index) const
    {
        if (!index.isValid())
            return nullptr;
        // The inverse of the numbering in child(): row 1, column 1 with 2 columns gives (1+1)*2+1
        // = 5.
        return child((index.row() + 1) * list()->columnCount() + index.column());
    }

    // Mutable because child(), a const method, fills the cache lazily.
    mutable QHash<int, QAccessible::Id> m_children;
};

QAccessibleInterface* answerListAccessible(const QString& className, QObject* object)
{
    // Matches AnswerList's own class name exactly; for any other class the factory returns null,
    // so Qt looks elsewhere.
    if (className == QLatin1String(AnswerList::staticMetaObject.className()))
        return new AnswerListAccessible(static_cast<AnswerList*>(object));
    return nullptr;
}

} // namespace

AnswerList::AnswerList(QWidget* parent) : QTreeWidget(parent)
{
    // The factory is consulted whenever an accessible interface is requested for a widget, and it
    // answers only for this class.
    QAccessible::installFactory(answerListAccessible);
}

void AnswerList::SetRowEnabled(QTreeWidgetItem* row, bool enabled, const QString& reason)
{
    // Only ItemIsEnabled changes; every other flag of the row is kept.
    row->setFlags(enabled ? row->flags() | Qt::ItemIsEnabled : row->flags() & ~Qt::ItemIsEnabled);
    // Enabling clears the hint; the reason is kept only while the row is greyed.
    const QString hint = enabled ? QString() : reason;
    // A row not yet in a tree gets the hint in column 0 only.
    const int columns = row->treeWidget() ? row->treeWidget()->columnCount() : 1;
    for (int column = 0; column < columns; ++column) {
        row->setToolTip(column, hint);
        // AnswerCell reports this role as the cell's description.
        row->setData(column, Qt::AccessibleDescriptionRole, hint);
    }
}
