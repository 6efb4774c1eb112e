#pragma once

class QPlainTextEdit;

namespace sentrel {

// Gives the text box a minimum size that shows this many characters of a line
// and this many lines in its font, beside and above its scroll bars.
void keepReadable(QPlainTextEdit &box, int characters, int lines);

} // namespace sentrel
