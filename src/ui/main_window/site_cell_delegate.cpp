#include "ui/main_window/site_cell_delegate.h"

#include <QPainter>
#include <QTableView>

namespace sentrel {

SiteCellDelegate::SiteCellDelegate(QTableView &view) : QStyledItemDelegate(&view), m_view(view) { }

void SiteCellDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem plain = option;
    const bool selected = option.state & QStyle::State_Selected;
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    // The cell's own colours, as without a selection: the view has already
    // painted a selected row in the highlight colour, which goes again.
    if (selected)
        painter->fillRect(option.rect, m_view.viewport()->palette().brush(QPalette::Base));
    QStyledItemDelegate::paint(painter, plain, index);

    const QRect cell = option.rect;
    // The ID column is hidden: the URL cell begins the row, the time ends it.
    const bool first = index.column() == 1;
    const bool last = index.column() == index.model()->columnCount() - 1;
    painter->save();
    if (selected) {
        // A frame in the highlight colour, two pixels wide, around the whole row.
        const QColor frame = option.palette.color(QPalette::Active, QPalette::Highlight);
        painter->fillRect(QRect(cell.left(), cell.top(), cell.width(), 2), frame);
        painter->fillRect(QRect(cell.left(), cell.bottom() - 1, cell.width(), 2), frame);
        if (first)
            painter->fillRect(QRect(cell.left(), cell.top(), 3, cell.height()), frame);
        if (last)
            painter->fillRect(QRect(cell.right() - 2, cell.top(), 3, cell.height()), frame);
    }
    const QModelIndex current = m_view.currentIndex();
    if (m_view.hasFocus() && current.isValid() && current.row() == index.row()) {
        // The row the keys act on: a dotted line just inside the frame.
        QPen pen(option.palette.color(QPalette::Active, QPalette::Text), 1, Qt::DotLine);
        painter->setPen(pen);
        const QRect inside = cell.adjusted(0, 3, 0, -4);
        painter->drawLine(inside.topLeft(), inside.topRight());
        painter->drawLine(inside.bottomLeft(), inside.bottomRight());
        if (first)
            painter->drawLine(inside.topLeft() + QPoint(4, 0), inside.bottomLeft() + QPoint(4, 0));
        if (last)
            painter->drawLine(
                inside.topRight() - QPoint(4, 0), inside.bottomRight() - QPoint(4, 0));
    }
    painter->restore();
}

} // namespace sentrel
