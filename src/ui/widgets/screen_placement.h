#pragma once

class QPoint;
class QRect;
class QWidget;

namespace sentrel {

// Where a window whose frame is frame opens inside room (a screen's free
// area): moved as little as needed, at room's left or top where it is wider
// or higher than room.
QRect placedInside(const QRect &room, const QRect &frame);

// Opens the window with its frame's top left corner at wanted, or, each time
// it is shown, as near to it as keeps the whole window inside the free area of
// the screen there (no panel hides it, no part lies off the screen); a window
// larger than that area is made smaller, to its minimum size at most. Until
// the window has a frame of its own, the window system's frame round it is
// taken to be that of opener.
void placeOnScreen(QWidget &window, const QPoint &wanted, const QWidget &opener);

// Moves, and if need be shrinks, a shown window as little as keeps it whole
// inside the free area of its screen.
void keepOnScreen(QWidget &window);

} // namespace sentrel
