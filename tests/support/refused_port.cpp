/*
 * Reserves a loopback port by binding a TCP socket on which listen() is not called, so that the
 * kernel refuses connections to it. The constructor lets the system choose the port and reads the
 * number back, and the destructor gives it up by closing the socket.
 */
#include "support/refused_port.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sentrel::test {

RefusedPort::RefusedPort()
{
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0; // the system's choice
    socklen_t length = sizeof address;
    // getsockname() overwrites address with the port that bind() chose; until then it holds 0.
    if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), length) != 0
        || ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ADD_FAILURE() << "no port to refuse connections on: " << std::strerror(errno);
        return;
    }
    m_port = ntohs(address.sin_port);
}

RefusedPort::~RefusedPort()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

QString RefusedPort::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

QString RefusedPort::url(const QString &path) const
{
    const QString slash = path.startsWith(u'/') ? QString() : QStringLiteral("/");
    return QStringLiteral("http://") + hostAndPort() + slash + path;
}

} // namespace sentrel::test
