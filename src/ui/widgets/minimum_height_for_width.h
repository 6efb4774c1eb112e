#pragma once

class QWidget;

namespace sentrel {

// Keeps the window's minimum height at what its layout needs at the width it
// has now. A window's layout sets its minimum size without word-wrapped
// labels' height for width: when the window is narrowed, such a label grows a
// line and the layout squeezes the other controls over one another instead.
void keepMinimumHeightForWidth(QWidget &window);

} // namespace sentrel
