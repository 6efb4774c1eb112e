/*
 * Keeps a table of texts in one flat list that grows by whole rows.
 */
#include "store/text_array.h"

namespace sentrel {

TextArray::TextArray(int columnBound) : m_columnBound(columnBound)
{
    m_cells.resize(width());
}

QString TextArray::operator()(int column, int row) const
{
    if (row < 0 || row > rowBound() || column < 0 || column > m_columnBound)
        return {};
    // With a column bound of 3 a row takes 4 cells, so column 2 of row 1 is cell 6.
    return m_cells.at(row * width() + column);
}

int TextArray::appendRow(const QStringList &columnsFromOne)
{
    beginRow();
    for (int c = 1; c <= m_columnBound; ++c)
        appendCell(c - 1 < columnsFromOne.size() ? columnsFromOne.at(c - 1) : QString());
    return rowBound();
}

} // namespace sentrel
