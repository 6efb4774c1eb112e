#pragma once

#include "support/wait.h"

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>

#include <memory>

namespace sentrel::test {

// What a server answered one request, read until it closed the connection.
struct HttpAnswer
{
    QByteArray status; // "HTTP/1.1 200 OK"; empty when nothing came
    QByteArray head; // the status line and the headers
    QByteArray body;
    bool closed = false; // the server closed the connection within the wait

    QByteArray header(const QByteArray &name) const
    {
        for (const QByteArray &line : head.split('\n')) {
            if (line.toLower().startsWith(QByteArray(name.toLower() + ':')))
                return line.mid(name.size() + 1).trimmed();
        }
        return {};
    }
};

// A client connection to 127.0.0.1:port; connected when it returns, or not.
inline std::unique_ptr<QTcpSocket> connectTo(quint16 port)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    socket->waitForConnected(waitMs);
    return socket;
}

// Sends the raw request on socket and reads what comes until the server
// closes the connection, the event loop running meanwhile.
inline HttpAnswer exchangeOn(QTcpSocket &socket, const QByteArray &request)
{
    socket.write(request);
    QByteArray received;
    HttpAnswer answer;
    answer.closed = waitUntil([&] {
        received += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    });
    received += socket.readAll();
    const qsizetype end = received.indexOf("\r\n\r\n");
    answer.head = received.left(end);
    answer.status = answer.head.left(answer.head.indexOf('\r'));
    answer.body = end < 0 ? QByteArray() : received.mid(end + 4);
    return answer;
}

// One request on a connection of its own to 127.0.0.1:port.
inline HttpAnswer exchange(quint16 port, const QByteArray &request)
{
    const std::unique_ptr<QTcpSocket> socket = connectTo(port);
    return exchangeOn(*socket, request);
}

// GET path, closing the connection after the answer.
inline HttpAnswer httpGet(quint16 port, const QByteArray &path, const QByteArray &headers = {})
{
    return exchange(port,
        "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers + "\r\n");
}

} // namespace sentrel::test
