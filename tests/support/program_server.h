#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace sentrel::test {

// A real server program of the system (a Debian package that tools/install-deps
// installs: a proxy, a TLS server) started by a test on a port of 127.0.0.1
// that the program itself holds for the test's life. The port is one the
// program binds and listens on: a port taken meanwhile by anybody else makes
// the program fail to bind, and another port is tried, so no port is ever
// freed and reused by its number. Ready once the program's own socket listens
// (read from /proc, not from timing). A program that is not installed fails
// the calling test. Stopped (killed) when this goes.
class ProgramServer
{
public:
    // The program's arguments for a port (writing any configuration file that
    // names it first).
    using Arguments = std::function<QStringList(quint16 port)>;

    ProgramServer(const QString &program, Arguments arguments);
    ~ProgramServer();
    ProgramServer(const ProgramServer &) = delete;
    ProgramServer &operator=(const ProgramServer &) = delete;

    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    // "127.0.0.1:PORT"
    QString hostAndPort() const;
    // What the program wrote on stdout and stderr so far.
    QString output();

private:
    bool listensOn(quint16 port) const;

    std::unique_ptr<QProcess> m_process;
    QByteArray m_output;
    quint16 m_port = 0;
};

} // namespace sentrel::test
