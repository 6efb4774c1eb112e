#pragma once
// The application of a benchmark program, timing every event it delivers on
// the main thread: the longest delivery while watching is the longest the
// event loop was blocked. Everything the engine and the window do runs inside
// one (a timer, a socket notice, a posted event, a paint); only the outermost
// delivery counts, so a nested loop does not split a stall in two.

#include "bench_figures.h"

#include <QEvent>
#include <QObject>
#include <QString>
#include <QThread>

#include <algorithm>

namespace sentrel::bench {

template <typename Application> class StallWatching : public Application
{
public:
    StallWatching(int &argc, char **argv) : Application(argc, argv) { }

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (QThread::currentThread() != this->thread())
            return Application::notify(receiver, event);
        if (m_depth++ > 0) {
            const bool handled = Application::notify(receiver, event);
            --m_depth;
            return handled;
        }
        const auto start = SteadyClock::now();
        bool handled = false;
        try {
            handled = Application::notify(receiver, event);
        } catch (...) {
            --m_depth;
            throw;
        }
        --m_depth;
        const double took = millisecondsSince(start);
        if (m_watching && took > m_longest) {
            m_longest = took;
            m_longestWhat = QString::fromLatin1(receiver->metaObject()->className())
                + QStringLiteral(" ") + QString::number(static_cast<int>(event->type()));
        }
        return handled;
    }

    void startWatching()
    {
        m_longest = 0;
        m_watching = true;
    }
    // The longest delivery since startWatching(), in milliseconds.
    double stopWatching()
    {
        m_watching = false;
        return m_longest;
    }

    // What took longest: the receiver's class and the event's type.
    QString longestWhat() const { return m_longestWhat; }

private:
    QString m_longestWhat;
    int m_depth = 0;
    bool m_watching = false;
    double m_longest = 0;
};

} // namespace sentrel::bench
