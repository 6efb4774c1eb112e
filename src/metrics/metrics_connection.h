#pragma once

#include "metrics/exposition.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace sentrel::metrics {

// One connection to the metrics server: it reads the request's line and
// headers (within the server's cap and time-out), answers once, and closes.
// An answer too long for the socket's buffer goes out in pieces as the client
// takes them. It deletes itself once the connection is over.
class MetricsConnection : public QObject
{
    Q_OBJECT
public:
    using SnapshotSource = std::function<std::shared_ptr<const MetricsSnapshot>()>;

    MetricsConnection(QTcpSocket *socket, SnapshotSource source, QObject *parent);

Q_SIGNALS:
    void ended();

private:
    void readRequest();
    void answer(const QByteArray &head);
    void answerError(int status, const QByteArray &reason, const QByteArray &extraHeaders = {});
    void sendMore();
    void lingerAndClose();
    void end();

    QPointer<QTcpSocket> m_socket;
    SnapshotSource m_source;
    QByteArray m_head; // the request as read so far
    bool m_answering = false; // from then on, what the client sends is read and dropped
    bool m_headOnly = false; // HEAD: no body
    std::optional<ExpositionWriter> m_writer;
    QTimer m_headDeadline;
    QTimer m_exchangeDeadline;
    QTimer m_linger;
    bool m_ended = false;
};

} // namespace sentrel::metrics
