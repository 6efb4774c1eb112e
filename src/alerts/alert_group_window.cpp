/*
 * Keeps a deadline on the given clock and checks it from a repeating timer; a valid m_deadline is
 * what marks the window as open.
 */
#include "alerts/alert_group_window.h"

#include "base/clock.h"

namespace sentrel {

AlertGroupWindow::AlertGroupWindow(const Clock &clock, QObject *parent)
    : QObject(parent), m_clock(clock)
{
    m_look.setInterval(lookMs);
    connect(&m_look, &QTimer::timeout, this, &AlertGroupWindow::look);
}

void AlertGroupWindow::open(int seconds)
{
    if (isOpen())
        return;
    m_deadline = m_clock.nowUtc().addSecs(seconds);
    m_look.start();
}

void AlertGroupWindow::close()
{
    m_look.stop();
    m_deadline = QDateTime();
}

void AlertGroupWindow::look()
{
    if (isOpen() && m_clock.nowUtc() >= m_deadline) {
        // Closed before the signal, so a slot may open the window again.
        close();
        Q_EMIT due();
    }
}

} // namespace sentrel
