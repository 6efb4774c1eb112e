/*
 * Accepts connections and hands each to a MetricsConnection, which calls the snapshot source and
 * reports its end. The count of open connections goes up here and down on that report, and it
 * decides whether the next one is taken.
 */
#include "metrics/metrics_server.h"

#include "metrics/metrics_connection.h"

#include <QTcpSocket>

namespace sentrel::metrics {

MetricsServer::MetricsServer(SnapshotSource source, QObject *parent)
    : QObject(parent), m_source(std::move(source))
{
    connect(&m_server, &QTcpServer::newConnection, this, &MetricsServer::acceptConnections);
}

MetricsServer::~MetricsServer()
{
    m_server.close();
}

bool MetricsServer::listen(const ListenAddress &address)
{
    // QTcpServer refuses to listen while it already listens, so the old address is given up even
    // if the new one fails.
    close();
    m_error.clear();
    if (!address.isValid()) {
        m_error = address.error;
        return false;
    }
    if (!m_server.listen(address.host, address.port)) {
        m_error = QStringLiteral("Metrics cannot be served at %1: %2")
                      .arg(hostAndPort(address.host, address.port), m_server.errorString());
        return false;
    }
    return true;
}

void MetricsServer::close()
{
    // Only accepting stops; exchanges already begun run to their end.
    m_server.close();
}

QString MetricsServer::url() const
{
    if (!m_server.isListening())
        return {};
    // The port is read from the socket, so a setting of port 0 shows the one chosen.
    return QStringLiteral("http://") + hostAndPort(m_server.serverAddress(), m_server.serverPort())
        + QStringLiteral("/metrics");
}

void MetricsServer::acceptConnections()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        // Past the bound a connection is closed unread.
        if (m_connections >= maxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_connections;
        auto *connection = new MetricsConnection(socket, m_source, this);
        connect(connection, &MetricsConnection::ended, this, [this] { --m_connections; });
    }
}

} // namespace sentrel::metrics
