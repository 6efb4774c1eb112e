#pragma once

class QPlainTextEdit;
class QTableView;

namespace sentrel {

// Gives the text box a minimum size that shows this many characters of a line
// and this many lines in its font, beside and above its scroll bars.
void keepReadable(QPlainTextEdit &box, int characters, int lines);

// Gives the table a minimum height that shows its header and this many rows
// of the default height.
void keepRowsInSight(QTableView &table, int rows);

} // namespace sentrel
