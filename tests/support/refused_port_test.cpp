#include "support/refused_port.h"
#include "support/wait.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace sentrel::test {
namespace {

QAbstractSocket::SocketError connectTo(quint16 port)
{
    QTcpSocket socket;
    QSignalSpy failed(&socket, &QTcpSocket::errorOccurred);
    QSignalSpy connected(&socket, &QTcpSocket::connected);
    socket.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(failed.count() > 0 || connected.count() > 0 || failed.wait(waitMs));
    return socket.error();
}

// The port refuses every connection while it is held, and no server can
// listen on it meanwhile, not even one that asks to reuse the address.
TEST(RefusedPortTest, RefusesEveryConnectionAndCannotBeTaken)
{
    const RefusedPort refused;
    ASSERT_NE(refused.port(), 0);
    EXPECT_EQ(refused.hostAndPort(), QStringLiteral("127.0.0.1:%1").arg(refused.port()));
    EXPECT_EQ(refused.url(), QStringLiteral("http://127.0.0.1:%1/page").arg(refused.port()));

    EXPECT_EQ(connectTo(refused.port()), QAbstractSocket::ConnectionRefusedError);
    QTcpServer other;
    EXPECT_FALSE(other.listen(QHostAddress::LocalHost, refused.port()));
    EXPECT_FALSE(other.listen(QHostAddress::Any, refused.port()));
    EXPECT_EQ(connectTo(refused.port()), QAbstractSocket::ConnectionRefusedError);
}

} // namespace
} // namespace sentrel::test
