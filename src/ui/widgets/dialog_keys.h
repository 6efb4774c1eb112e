#pragma once

class QPushButton;
class QWidget;

namespace sentrel {

// Gives a dialog window the keys of a dialog. Return and Enter press the push
// button that has the focus, else the default button (drawn as the default);
// a control that takes Return itself, such as a multi-line text box, keeps it.
// Escape presses the cancel button; without one (a window that has no close
// control either) Escape does nothing.
void giveDialogKeys(QWidget &window, QPushButton *defaultButton, QPushButton *cancelButton);

} // namespace sentrel
