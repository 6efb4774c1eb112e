#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace sentrel {

// A two-dimensional array of texts indexed column first, as the site arrays and
// POST variable arrays are: columns 0..columnBound(), rows 0..rowBound(), with
// row 0 and column 0 present and empty. A list without entries has only row 0.
class TextArray
{
public:
    explicit TextArray(int columnBound);

    int columnBound() const { return m_columnBound; }
    int rowBound() const { return static_cast<int>(m_cells.size() / width()) - 1; }

    // The text at (column, row); an index out of range answers the empty text.
    QString operator()(int column, int row) const;

    // Enlarges the array by one row whose column 0 is empty and columns 1.. hold
    // the given texts in order; answers the new row's index.
    int appendRow(const QStringList &columnsFromOne);

    // Builds a row cell by cell: beginRow(), then one appendCell per column from 1.
    void beginRow() { m_cells.append(QString()); }
    void appendCell(const QString &text) { m_cells.append(text); }

private:
    qsizetype width() const { return m_columnBound + 1; }

    int m_columnBound;
    QList<QString> m_cells; // row-major, width() cells a row
};

} // namespace sentrel
