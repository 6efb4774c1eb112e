#pragma once

#include <QHostAddress>
#include <QString>

namespace sentrel::metrics {

// Where the metrics server listens, as the metricsListen setting writes it:
// "127.0.0.1:9469", "[::1]:9469", "localhost:9469", or every interface only
// when written so, "0.0.0.0:9469" or "[::]:9469". Port 0 lets the system
// choose a free port.
struct ListenAddress
{
    QHostAddress host;
    quint16 port = 0;
    QString error; // why the text is no address to listen at; empty when it is one

    bool isValid() const { return error.isEmpty(); }
    // Whether it listens on every interface of the machine, not this machine's alone.
    bool allInterfaces() const;
};

ListenAddress parseListenAddress(const QString &text);

// "host:port" with an IPv6 host in brackets.
QString hostAndPort(const QHostAddress &host, quint16 port);

} // namespace sentrel::metrics
