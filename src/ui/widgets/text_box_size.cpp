/*
 * Turns counts of characters, lines and rows into minimum pixel sizes, from the font, style and
 * headers as they are at the call, so a later font change needs a new call.
 */
#include "ui/widgets/text_box_size.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTableView>

namespace sentrel {

void keepReadable(QPlainTextEdit &box, int characters, int lines)
{
    const QFontMetrics metrics(box.font());
    const int scrollBar = box.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &box);
    // The frame on both sides and the document's margin inside the viewport.
    const int edges
        = 2 * box.frameWidth() + 2 * static_cast<int>(box.document()->documentMargin()) + scrollBar;
    // Either scroll bar may show, so its extent is added in both directions.
    box.setMinimumSize(
        characters * metrics.averageCharWidth() + edges, lines * metrics.lineSpacing() + edges);
}

void keepRowsInSight(QTableView &table, int rows)
{
    table.setMinimumHeight(table.horizontalHeader()->sizeHint().height()
        + rows * table.verticalHeader()->defaultSectionSize() + 2 * table.frameWidth());
}

} // namespace sentrel
