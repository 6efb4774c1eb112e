#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

namespace sentrel {

// One program per program directory: a local socket on which the running copy
// answers a second start (and which it asks to show itself), and a lock file in
// the directory, which a copy that crashed leaves stale and the next start
// takes over.
class InstanceLock : public QObject
{
    Q_OBJECT
public:
    enum class Claim { Taken, HeldByAnother, Failed };
    // The exit code of a start that finds its directory held by another copy.
    static constexpr int heldExitCode = 2;

    explicit InstanceLock(const QString &programDirectory, QObject *parent = nullptr);
    ~InstanceLock() override;

    // Takes the directory for this process until the lock is destroyed. A
    // copy that answers on the directory's local socket holds it, whatever
    // became of the lock file; else the lock file decides.
    Claim claim();
    // Why the last claim failed, when it Failed.
    QString errorString() const { return m_error; }
    // Asks the copy that holds the directory to bring its window to the front;
    // false when it could not be reached. Waits a second at most.
    bool askHolderToShow() const;

    // Whether a running copy listens on the directory's local socket.
    bool holderAnswers() const;

    // "Sentrel is already running with the data in DIR."
    QString alreadyRunningMessage() const;
    static QString lockFileName() { return QStringLiteral("sentrel.lock"); }

Q_SIGNALS:
    // Another start on this directory asked this copy to show its window.
    void showRequested();

private:
    QString serverName() const;
    void listen();
    void readRequest();

    QString m_directory;
    QLockFile m_lock;
    QLocalServer *m_server = nullptr;
    QString m_error;
};

} // namespace sentrel
