/*
 * Draws and edits the log-on grid's cells so their text can be hidden. The showList callback is
 * asked at every paint and for every new editor, so a change of the setting takes effect when
 * cells are next drawn or edited.
 */
#include "main/editor/MaskedCellDelegate.h"

#include "main/editor/LogonFieldGrid.h"

#include <QLineEdit>
#include <QPainter>

MaskedCellDelegate::MaskedCellDelegate(std::function<bool()> showList, QObject* parent)
    : QStyledItemDelegate(parent), m_showList(std::move(showList))
{
}

QString MaskedCellDelegate::displayText(const QVariant& value, const QLocale&) const
{
    return LogonFieldGrid::CellText(value.toString(), m_showList());
}

void MaskedCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QPalette& palette = option.palette;
    painter->save();
    // The cell is painted here entirely, without the base class: background by selection state, a
    // one-pixel frame in the button colour, then the text.
    painter->fillRect(option.rect, selected ? palette.highlight() : palette.base());
    painter->setPen(palette.color(QPalette::Button));
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    painter->setClipRect(option.rect);
    painter->setFont(option.font);
    painter->setPen(selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text));
    // Text starts 4 pixels in and 2 down, on one line only, clipped to the cell.
    const QRect textRect = option.rect.adjusted(4, 2, 0, 0);
    painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      displayText(index.data(Qt::DisplayRole), option.locale));
    painter->restore();
}

QWidget* MaskedCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Only line-edit editors are masked; any other editor type is returned as the base class made
    // it.
    if (auto* line = qobject_cast<QLineEdit*>(editor); line != nullptr && !m_showList())
        line->setEchoMode(QLineEdit::Password);
    return editor;
}
