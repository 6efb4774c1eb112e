#pragma once

#include <QObject>

namespace sentrel {

// What the system says of its own network, as the checks ask it: connected to
// one, disconnected, or nothing known (no backend answers, or it cannot tell
// yet, as while it connects). The program feeds it from the desktop's network
// service (SystemReachability); the checks only read it.
class Reachability : public QObject
{
    Q_OBJECT
public:
    enum class State { Unknown, Disconnected, Connected };

    explicit Reachability(QObject *parent = nullptr);

    State state() const { return m_state; }
    // Whether a backend answers at all; without one the state stays Unknown.
    bool hasBackend() const { return m_hasBackend; }

Q_SIGNALS:
    void changed(sentrel::Reachability::State state);

protected:
    void setHasBackend(bool hasBackend) { m_hasBackend = hasBackend; }
    // Says changed when the state is another than before.
    void setState(State state);

private:
    State m_state = State::Unknown;
    bool m_hasBackend = false;
};

} // namespace sentrel
