#include "store/instance_lock.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace sentrel {

namespace {

const QByteArray showRequest = QByteArrayLiteral("show\n");
constexpr qint64 longestRequest = 64;
constexpr int reachHolderMs = 1000;
// A lock file that names no copy is stale once it is this old: younger, it may
// be one that another start has just made and not yet written.
constexpr qint64 unreadableLockStaleSeconds = 10;

} // namespace

InstanceLock::InstanceLock(const QString &programDirectory, QObject *parent)
    : QObject(parent),
      m_directory(QDir(programDirectory).absolutePath()),
      m_lock(QDir(m_directory).filePath(lockFileName()))
{
    // A lock is stale only when the copy that took it is gone, however old it is.
    m_lock.setStaleLockTime(0);
}

InstanceLock::~InstanceLock()
{
    if (m_server)
        m_server->close();
    m_lock.unlock();
}

QString InstanceLock::serverName() const
{
    // One name per directory, wherever it is reached from.
    const QString canonical = QFileInfo(m_directory).canonicalFilePath();
    const QByteArray digest = QCryptographicHash::hash(
        (canonical.isEmpty() ? m_directory : canonical).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("sentrel-") + QString::fromLatin1(digest.toHex().left(24));
}

InstanceLock::Claim InstanceLock::claim()
{
    m_error.clear();
    if (m_lock.isLocked())
        return Claim::Taken;
    // A running copy is asked first: its lock file may be gone (deleted by
    // hand or by a cleaner of old files) while it runs on.
    if (holderAnswers())
        return Claim::HeldByAnother;
    if (m_lock.tryLock(0)) {
        listen();
        return Claim::Taken;
    }
    if (m_lock.error() == QLockFile::LockFailedError) {
        // Qt takes over a lock whose copy is gone; one that names no copy at
        // all (a crash between making the file and writing it) it would keep
        // for ever.
        qint64 pid = 0;
        QString host;
        QString application;
        const QFileInfo file(m_lock.fileName());
        if (!m_lock.getLockInfo(&pid, &host, &application)
            && file.lastModified().secsTo(QDateTime::currentDateTime()) > unreadableLockStaleSeconds
            && m_lock.removeStaleLockFile() && m_lock.tryLock(0)) {
            listen();
            return Claim::Taken;
        }
        return Claim::HeldByAnother;
    }
    m_error = QStringLiteral("The lock file %1 cannot be made in %2")
                  .arg(lockFileName(), QDir::toNativeSeparators(m_directory));
    return Claim::Failed;
}

void InstanceLock::listen()
{
    // The lock is ours, so a socket of that name was left by a copy that crashed.
    const QString name = serverName();
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceLock::readRequest);
    // Without the socket a second start still finds the lock; only its request is lost.
    m_server->listen(name);
}

void InstanceLock::readRequest()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A request is one short line; anything longer is no request of ours.
            if (!socket->canReadLine() && socket->bytesAvailable() < longestRequest)
                return;
            if (socket->readLine(longestRequest) == showRequest)
                Q_EMIT showRequested();
            socket->disconnectFromServer();
        });
    }
}

bool InstanceLock::holderAnswers() const
{
    // Only a live process listens on the socket: one left by a copy that
    // crashed refuses the connection.
    QLocalSocket socket;
    socket.connectToServer(serverName());
    const bool reached = socket.waitForConnected(reachHolderMs);
    socket.abort();
    return reached;
}

bool InstanceLock::askHolderToShow() const
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(reachHolderMs))
        return false;
    socket.write(showRequest);
    const bool sent = socket.waitForBytesWritten(reachHolderMs);
    socket.disconnectFromServer();
    return sent;
}

QString InstanceLock::alreadyRunningMessage() const
{
    return QStringLiteral("Sentrel is already running with the data in %1.")
        .arg(QDir::toNativeSeparators(m_directory));
}

} // namespace sentrel
