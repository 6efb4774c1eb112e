/*
 * Starts real proxy programs for tests, each through a ProgramServer that picks the port and calls
 * back for the arguments. ForwardProxy writes a configuration file into its own temporary folder
 * and reads the log back from there, while SocksProxy passes everything on the command line. Check
 * isListening() before using address(), which names port 0 when the start failed.
 */
#pragma once

#include "support/program_server.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace sentrel::test {

// A real forward proxy on 127.0.0.1 (tinyproxy): plain HTTP requests and
// CONNECT tunnels, with a login when a user is given. Its log names every
// request it forwarded ("GET http://...", "CONNECT host:port").
class ForwardProxy
{
public:
    explicit ForwardProxy(const QString &user = QString(), const QString &password = QString())
    {
        const QString log = m_dir.filePath(QStringLiteral("tinyproxy.log"));
        m_logPath = log;
        // The callback runs inside the ProgramServer constructor, once for each port tried, so
        // m_server is still null while it runs.
        m_server = std::make_unique<ProgramServer>(QStringLiteral("tinyproxy"), [=, this](quint16 port) {
            const QString config = m_dir.filePath(QStringLiteral("tinyproxy.conf"));
            QFile file(config);
            // WriteOnly empties an existing file, so a further try replaces the configuration of
            // the port before it.
            if (file.open(QIODevice::WriteOnly)) {
                QString text = QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 30\nLogFile \"%2\"\n"
                                              "LogLevel Info\nMaxClients 50\nAllow 127.0.0.1\n")
                                   .arg(port)
                                   .arg(log);
                if (!user.isEmpty())
                    text += QStringLiteral("BasicAuth %1 %2\n").arg(user, password);
                file.write(text.toUtf8());
            }
            // With -d tinyproxy stays in the foreground, so the process started is the one whose
            // sockets are checked.
            return QStringList{QStringLiteral("-d"), QStringLiteral("-c"), config};
        });
    }

    bool isListening() const { return m_server->isListening(); }
    // "http://127.0.0.1:PORT"
    QString address() const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server->port());
    }
    QString log() const
    {
        QFile file(m_logPath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    // Declared before m_server and so destroyed after it: the proxy is stopped before its folder
    // is removed.
    QTemporaryDir m_dir;
    QString m_logPath;
    std::unique_ptr<ProgramServer> m_server;
};

// A real SOCKS5 proxy on 127.0.0.1 (microsocks), with a login when a user is given.
class SocksProxy
{
public:
    explicit SocksProxy(const QString &user = QString(), const QString &password = QString())
        : m_server(QStringLiteral("microsocks"), [=](quint16 port) {
              QStringList arguments{QStringLiteral("-i"), QStringLiteral("127.0.0.1"),
                  QStringLiteral("-p"), QString::number(port)};
              if (!user.isEmpty())
                  arguments << QStringLiteral("-u") << user << QStringLiteral("-P") << password;
              return arguments;
          })
    {
    }

    bool isListening() const { return m_server.isListening(); }
    // "socks5h://127.0.0.1:PORT"
    QString address() const { return QStringLiteral("socks5h://127.0.0.1:%1").arg(m_server.port()); }

private:
    ProgramServer m_server;
};

} // namespace sentrel::test
