#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

class QLocalServer;

namespace sentrel {

// One program per program directory: a lock file in the directory, which a
// copy that crashed leaves stale and the next start takes over, and a local
// socket through which a second start asks the running copy to show itself.
class InstanceLock : public QObject
{
    Q_OBJECT
public:
    enum class Claim { Taken, HeldByAnother, Failed };
    // The exit code of a start that finds its directory held by another copy.
    static constexpr int heldExitCode = 2;

    explicit InstanceLock(const QString &programDirectory, QObject *parent = nullptr);
    ~InstanceLock() override;

    // Takes the directory for this process until the lock is destroyed.
    Claim claim();
    // Why the last claim failed, when it Failed.
    QString errorString() const { return m_error; }
    // Asks the copy that holds the directory to bring its window to the front;
    // false when it could not be reached. Waits a second at most.
    bool askHolderToShow() const;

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
