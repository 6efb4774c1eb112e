#pragma once

#include <QStyledItemDelegate>

class QTableView;

namespace sentrel {

// Draws the grid's cells so that a selected row keeps its state colour: the
// selection shows as a frame around the row, and the row with the keyboard
// focus as a dotted line inside it, while the grid has the focus.
class SiteCellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit SiteCellDelegate(QTableView &view);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;

private:
    QTableView &m_view;
};

} // namespace sentrel
