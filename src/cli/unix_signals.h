#pragma once

#include <QList>
#include <QObject>

#include <initializer_list>

class QSocketNotifier;

namespace sentrel::cli {

// Unix signals taken on the event loop. The handler does the one thing a
// signal handler may safely do here: it writes the signal's number into a
// pipe; a notifier on the pipe's other end reads it on the event loop and
// says received(). One watcher at a time; the signals' former handlers come
// back when it goes.
class UnixSignals : public QObject
{
    Q_OBJECT
public:
    explicit UnixSignals(std::initializer_list<int> signalNumbers, QObject *parent = nullptr);
    ~UnixSignals() override;
    UnixSignals(const UnixSignals &) = delete;
    UnixSignals &operator=(const UnixSignals &) = delete;

    // False when the pipe or a handler could not be set up.
    bool isWatching() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
    QList<int> m_signals;
};

} // namespace sentrel::cli
