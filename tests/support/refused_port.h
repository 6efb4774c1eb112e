#pragma once

#include <QString>

namespace sentrel::test {

// A port on 127.0.0.1 that refuses every connection for as long as this
// lives: a socket is bound to it and never listens. Bound without address
// reuse, the port cannot be taken by any other socket meanwhile, so a test
// running beside this one never makes it answer (as a port freed and used
// again by its number can be). Fails the calling test when no port can be had.
class RefusedPort
{
public:
    RefusedPort();
    ~RefusedPort();
    RefusedPort(const RefusedPort &) = delete;
    RefusedPort &operator=(const RefusedPort &) = delete;

    quint16 port() const { return m_port; }
    // "127.0.0.1:PORT", as a mail server is named.
    QString hostAndPort() const;
    // "http://127.0.0.1:PORT/path"; a path without a leading "/" gets one.
    QString url(const QString &path = QStringLiteral("/page")) const;

private:
    int m_socket = -1;
    quint16 m_port = 0;
};

} // namespace sentrel::test
