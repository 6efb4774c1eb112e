#pragma once
// A local HTTP server for a benchmark, run as its own process so that its work
// and memory do not count against the program being measured. It prints
// "port=N" once it listens and ends when its standard input closes.

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace sentrel::bench {

class ServerProcess
{
public:
    // program is a file name beside the benchmark program.
    ServerProcess(const QString &program, const QStringList &arguments)
    {
        const QString path = QCoreApplication::applicationDirPath() + QLatin1Char('/') + program;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(path, arguments);
        if (!m_process.waitForStarted(10000))
            throw std::runtime_error("cannot start " + path.toStdString() + ": "
                + m_process.errorString().toStdString());
        QByteArray line;
        while (!line.endsWith('\n')) {
            if (!m_process.waitForReadyRead(10000))
                throw std::runtime_error(program.toStdString() + " printed no port");
            line += m_process.readLine();
        }
        m_port = line.startsWith("port=") ? line.mid(5).trimmed().toUShort() : 0;
        if (m_port == 0)
            throw std::runtime_error(
                program.toStdString() + " printed " + line.trimmed().toStdString());
    }
    ~ServerProcess()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.terminate();
            m_process.waitForFinished(5000);
        }
    }
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    quint16 port() const { return m_port; }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace sentrel::bench
