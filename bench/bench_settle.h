#pragma once
// Lets every event already posted run, deferred deletes included: a window
// benchmark's pause between two timed steps.

#include <QCoreApplication>
#include <QEvent>

namespace sentrel::bench {

inline void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

} // namespace sentrel::bench
