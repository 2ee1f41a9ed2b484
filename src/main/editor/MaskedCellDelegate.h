// Draws the cells of the log-on field grid as LogonFieldGrid::CellText says, so that passwords
// are not on screen unless the user asks for the list; a cell being edited hides its text too
// while the list is hidden.
#pragma once

#include <QStyledItemDelegate>
#include <functional>

class MaskedCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // showList tells whether cells show their text right now.
    MaskedCellDelegate(std::function<bool()> showList, QObject* parent = nullptr);

    QString displayText(const QVariant& value, const QLocale& locale) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

private:
    std::function<bool()> m_showList;
};
