#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

namespace sentrel {

class Clock;

// The time in which alerts are gathered into one group: it opens with the
// first alert and is due when its seconds have passed on the clock (looked at
// once a second, so a clock that a test moves is followed too). Nothing runs
// while it is closed.
class AlertGroupWindow : public QObject
{
    Q_OBJECT
public:
    static constexpr int lookMs = 1000;

    explicit AlertGroupWindow(const Clock &clock, QObject *parent = nullptr);

    // Opens the window for seconds from now, unless it is open already.
    void open(int seconds);
    void close();
    bool isOpen() const { return m_deadline.isValid(); }

Q_SIGNALS:
    // The window's time is up; it is closed by then.
    void due();

private:
    void look();

    const Clock &m_clock;
    QDateTime m_deadline;
    QTimer m_look;
};

} // namespace sentrel
