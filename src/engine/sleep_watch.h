#pragma once

#include <QDBusConnection>
#include <QObject>

namespace sentrel {

class Clock;

// Tells when the machine is about to sleep and when it has woken: logind's
// PrepareForSleep on the system bus, where logind answers, and in any case a
// jump of the time the machine has spent suspended (the clock's suspendedMs)
// between two looks.
class SleepWatch : public QObject
{
    Q_OBJECT
public:
    // A suspend shorter than this between two looks goes unnoticed.
    static constexpr qint64 sleptAfterMs = 2000;
    static inline const QString logindService = QStringLiteral("org.freedesktop.login1");
    static inline const QString logindPath = QStringLiteral("/org/freedesktop/login1");
    static inline const QString logindInterface = QStringLiteral("org.freedesktop.login1.Manager");

    explicit SleepWatch(const Clock &clock, QObject *parent = nullptr);

    // Follows logind's PrepareForSleep on bus (the system bus in the program).
    void listen(const QDBusConnection &bus);
    // One look at the clocks: wokeUp when the machine slept since the last.
    void look();
    // Whether a request that began when the clock's suspendedMs was this ran
    // across a sleep.
    bool sleptSince(qint64 suspendedMs) const;

Q_SIGNALS:
    void goingToSleep();
    void wokeUp();

private Q_SLOTS:
    void onPrepareForSleep(bool start);

private:
    const Clock &m_clock;
    qint64 m_lastSuspendedMs;
};

} // namespace sentrel
