#include "ui/main_window/status_line.h"

#include "ui/widgets/control_names.h"

namespace sentrel {

StatusLine::StatusLine(QWidget *parent) : ElidedLabel(parent)
{
    nameControls({{this, "lStatus"}});
    setMinimumHeight(20);
    setAccessibleDescription(QStringLiteral("Status line: what Sentrel is doing now"));
}

bool StatusLine::showStatus(const QString &strStatus)
{
    // Painted once an event-loop turn, whatever the number of texts the turn set.
    setText(strStatus);
    setToolTip(strStatus);
    return true;
}

} // namespace sentrel
