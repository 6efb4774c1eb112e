#pragma once

#include "metrics/listen_address.h"
#include "metrics/metrics_snapshot.h"

#include <QObject>
#include <QString>
#include <QTcpServer>

#include <functional>
#include <memory>

namespace sentrel::metrics {

// A small read-only HTTP server for one path: GET (or HEAD) /metrics answers
// the metrics, in OpenMetrics when the request's Accept asks for it; any other
// path is 404 and any other method 405. It is bounded whatever a client does:
// a few connections at a time (more are closed at once), a cap on a request's
// line and headers (431 past it), a time-out for them (408) and one for the
// whole exchange; a body is never read, and one request is answered per
// connection. Nothing a client sends changes anything.
class MetricsServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxConnections = 4;
    static constexpr qsizetype maxHeadBytes = 8 * 1024;
    static constexpr int headTimeoutMs = 5000;
    static constexpr int exchangeTimeoutMs = 30000;
    // How much of an answer waits in a connection's buffer at most.
    static constexpr qsizetype sendChunkBytes = 64 * 1024;

    // Answers the metrics as they are at the moment a request has come; none
    // (or an exception) when they cannot be read now, which answers 503.
    using SnapshotSource = std::function<std::shared_ptr<const MetricsSnapshot>()>;

    explicit MetricsServer(SnapshotSource source, QObject *parent = nullptr);
    ~MetricsServer() override;

    // Listens at the address (closing first what it listened at); false with
    // errorString() when it cannot.
    bool listen(const ListenAddress &address);
    void close();
    bool isListening() const { return m_server.isListening(); }
    QString errorString() const { return m_error; }
    // Where it answers: "http://127.0.0.1:9469/metrics".
    QString url() const;
    // Connections open now.
    int connectionCount() const { return m_connections; }

private:
    void acceptConnections();

    SnapshotSource m_source;
    QTcpServer m_server;
    QString m_error;
    int m_connections = 0;
};

} // namespace sentrel::metrics
