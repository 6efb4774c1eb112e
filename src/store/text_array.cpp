#include "store/text_array.h"

namespace sentrel {

TextArray::TextArray(int columnBound) : m_columnBound(columnBound)
{
    m_rows.append(QStringList(columnBound + 1));
}

QString TextArray::operator()(int column, int row) const
{
    if (row < 0 || row > rowBound() || column < 0 || column > m_columnBound)
        return {};
    return m_rows.at(row).at(column);
}

int TextArray::appendRow(const QStringList &columnsFromOne)
{
    QStringList row;
    row.reserve(m_columnBound + 1);
    row.append(QString());
    for (int c = 1; c <= m_columnBound; ++c)
        row.append(c - 1 < columnsFromOne.size() ? columnsFromOne.at(c - 1) : QString());
    m_rows.append(std::move(row));
    return rowBound();
}

} // namespace sentrel
