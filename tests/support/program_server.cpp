/*
 * Finds a server program, starts it on a random port and waits until /proc shows that this very
 * process listens there. The constructor does all of it and tries another port with a new process
 * when the program exits or stays deaf. Afterwards the object either listens or has port 0 and has
 * failed the calling test. The program's printed text gathers in one buffer, filled while waiting
 * and again by output().
 */
#include "support/program_server.h"

#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace sentrel::test {

namespace {

// Ports below the kernel's ephemeral range, so that no socket bound to port 0
// is given one of them; a port in use is simply passed over.
constexpr quint16 firstPort = 20000;
// bounded() leaves out its upper limit, so the ports tried run from 20000 to 31999.
constexpr quint16 portSpan = 12000;
constexpr int attempts = 30;

// The inodes of the sockets listening on 127.0.0.1 (or any address) at port.
QList<QByteArray> listeningInodes(quint16 port)
{
    QList<QByteArray> inodes;
    for (const char *table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.readLine(); // the heading
        // Files in /proc report a size of 0, so the loop ends on an empty read and not on the
        // file's size.
        for (QByteArray line = file.readLine(); !line.isEmpty(); line = file.readLine()) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            // sl local_address rem_address st ... inode (the tenth field)
            if (fields.size() < 10 || fields[3] != "0A")
                continue;
            const QByteArray local = fields[1];
            bool ok = false;
            // The port stands in hexadecimal after the colon: "0100007F:4E20" is port 20000.
            if (local.mid(local.indexOf(':') + 1).toUShort(&ok, 16) == port && ok)
                inodes.append(fields[9]);
        }
    }
    return inodes;
}

} // namespace

ProgramServer::ProgramServer(const QString &program, Arguments arguments)
{
    // Given these folders, findExecutable() searches them instead of PATH, which often lacks
    // /usr/sbin for ordinary users.
    const QString path = QStandardPaths::findExecutable(program,
        {QStringLiteral("/usr/bin"), QStringLiteral("/usr/sbin"), QStringLiteral("/bin")});
    if (path.isEmpty()) {
        ADD_FAILURE() << program.toStdString()
                      << " is not installed: tools/install-deps installs it";
        return;
    }
    for (int attempt = 0; attempt < attempts && m_port == 0; ++attempt) {
        const auto port = static_cast<quint16>(firstPort + QRandomGenerator::global()->bounded(portSpan));
        m_process = std::make_unique<QProcess>();
        m_process->setProcessChannelMode(QProcess::MergedChannels);
        m_process->start(path, arguments(port));
        if (!m_process->waitForStarted(waitMs))
            break;
        // An exit also ends the wait, so a port that is already taken costs no full timeout. The
        // state is therefore checked once more below.
        const bool listening = waitUntil([&] {
            m_output += m_process->readAll();
            return m_process->state() != QProcess::Running || listensOn(port);
        });
        if (listening && m_process->state() == QProcess::Running)
            m_port = port;
        else {
            m_process->kill();
            m_process->waitForFinished(waitMs);
            m_output += m_process->readAll();
        }
    }
    if (m_port == 0)
        ADD_FAILURE() << program.toStdString() << " did not listen: " << m_output.toStdString();
}

ProgramServer::~ProgramServer()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(waitMs);
    }
}

bool ProgramServer::listensOn(quint16 port) const
{
    const QList<QByteArray> inodes = listeningInodes(port);
    if (inodes.isEmpty())
        return false;
    // The listening socket must be the program's own, not another's on that port.
    const QDir descriptors(QStringLiteral("/proc/%1/fd").arg(m_process->processId()));
    // Socket descriptors are links to names that do not exist as files; QDir lists such links only
    // with the System filter.
    for (const QFileInfo &descriptor : descriptors.entryInfoList(QDir::Files | QDir::System)) {
        const QString target = descriptor.symLinkTarget();
        for (const QByteArray &inode : inodes) {
            // The target comes back as an absolute path, hence endsWith(). The opening "socket:["
            // keeps inode 23 from matching 123.
            if (target.endsWith(QStringLiteral("socket:[%1]").arg(QString::fromLatin1(inode))))
                return true;
        }
    }
    return false;
}

QString ProgramServer::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QString ProgramServer::output()
{
    if (m_process)
        m_output += m_process->readAll();
    return QString::fromLocal8Bit(m_output);
}

} // namespace sentrel::test
