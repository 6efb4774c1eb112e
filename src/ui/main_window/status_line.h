#pragma once

#include "ui/widgets/elided_label.h"

namespace sentrel {

// The status line `lStatus`: what Sentrel is doing now, in one line that
// shows as much as fits; its tool tip, and what a screen reader reads, hold
// the whole text.
class StatusLine : public ElidedLabel
{
public:
    explicit StatusLine(QWidget *parent);

    // Puts a text on the line; answers true.
    bool showStatus(const QString &strStatus);
};

} // namespace sentrel
