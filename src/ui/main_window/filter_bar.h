#pragma once

#include <QObject>

class QBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

namespace sentrel {

// The row above the site grid: the filter box `tFilter` (Ctrl+F; Escape
// clears it) that keeps the rows whose address or tags hold its text as one
// types, and the Import... (Ctrl+O) and Export... (Ctrl+E) buttons. They stay
// out of the Tab chain, which runs along the buttons, the links and the grid;
// their keys reach them from anywhere in the window.
class FilterBar : public QObject
{
    Q_OBJECT
public:
    // Made in parent and added to column; Down or Return in the box, and Escape
    // in an empty box, go on to the grid.
    FilterBar(QWidget &parent, QBoxLayout &column, QWidget &grid);

    QLineEdit &box() const { return *m_tFilter; }

Q_SIGNALS:
    void filterChanged(const QString &text);
    void importRequested();
    void exportRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *m_tFilter;
    QWidget &m_grid;
};

} // namespace sentrel
