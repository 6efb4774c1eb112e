/*
 * Opens a TLS connection just far enough to see the server's certificate and reports it in one
 * finished() signal. Trust errors, a completed handshake, a socket error and the time-out compete;
 * the first to come goes through finish(), which drops the socket and stops the timer before it
 * emits. Holding a socket is what counts as running, so a later ending finds none and is ignored.
 */
#include "engine/certificate_probe.h"

#include "engine/transfer_outcome.h"

#include <QNetworkProxy>
#include <QSslSocket>
#include <QUrl>

#include <algorithm>

namespace sentrel {

namespace {

constexpr int httpsPort = 443;

// Gives an empty URL for anything but https with a host, so callers need to test only isEmpty().
QUrl httpsUrl(const QString &url)
{
    QUrl parsed(url.trimmed());
    if (!parsed.isValid() || parsed.host().isEmpty()
        || parsed.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return {};
    return parsed;
}

} // namespace

CertificateProbe::CertificateProbe(QObject *parent) : QObject(parent)
{
    m_timeout.setSingleShot(true);
    connect(
        &m_timeout, &QTimer::timeout, this, [this] { onFailure(timeoutText(m_timeoutSeconds)); });
}

CertificateProbe::~CertificateProbe()
{
    cancel();
}

QString CertificateProbe::serverOf(const QString &url)
{
    const QUrl parsed = httpsUrl(url);
    if (parsed.isEmpty())
        return {};
    QString host = parsed.host(QUrl::FullyEncoded);
    // QUrl gives an IPv6 host without brackets; they keep its colons apart from the port's, as in
    // "[::1]:443".
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']'); // an IPv6 address
    return host + QLatin1Char(':') + QString::number(parsed.port(httpsPort));
}

bool CertificateProbe::start(const QString &url, int timeoutSeconds)
{
    const QUrl parsed = httpsUrl(url);
    if (parsed.isEmpty() || isRunning())
        return false;
    m_socket = std::make_unique<QSslSocket>();
    // The certificate is all that is wanted; it is judged here, not by the socket.
    connect(m_socket.get(), &QSslSocket::sslErrors, this, &CertificateProbe::onSslErrors);
    connect(m_socket.get(), &QSslSocket::encrypted, this, &CertificateProbe::onEncrypted);
    connect(m_socket.get(), &QAbstractSocket::errorOccurred, this,
        [this] { onFailure(m_socket->errorString()); });
    m_timeoutSeconds = std::max(1, timeoutSeconds);
    m_timeout.start(m_timeoutSeconds * 1000);
    if (!m_proxy.isDirect()) {
        const QUrl proxy(m_proxy.address);
        if (proxy.scheme() == QLatin1String("https")) {
            // Queued, so that finished() comes after start() has returned true, as for a
            // connection that fails later.
            QTimer::singleShot(0, this, [this] {
                onFailure(QStringLiteral("The certificate cannot be fetched through an https proxy"));
            });
            return true;
        }
        // socks5h: the proxy looks the host name up, as Qt's SOCKS5 proxy does.
        m_socket->setProxy(QNetworkProxy(proxy.scheme() == QLatin1String("socks5h")
                ? QNetworkProxy::Socks5Proxy
                : QNetworkProxy::HttpProxy,
            proxy.host(), static_cast<quint16>(proxy.port(1080)), m_proxy.userName,
            m_proxy.password));
    }
    // The handlers, the timer and the proxy are set before this call, since the connection starts
    // with whatever proxy the socket has by then.
    m_socket->connectToHostEncrypted(parsed.host(), static_cast<quint16>(parsed.port(httpsPort)));
    return true;
}

void CertificateProbe::cancel()
{
    m_timeout.stop();
    if (!m_socket)
        return;
    // Releasing the pointer makes isRunning() false at once, and disconnecting before abort()
    // keeps the socket's last signals from reaching the handlers here.
    QSslSocket *socket = m_socket.release();
    socket->disconnect(this);
    socket->abort();
    // Later: this may run in one of the socket's own signals.
    socket->deleteLater();
}

// Runs before the handshake completes when the certificate is not trusted. The errors are not
// ignored but handed on in the result, and finish() ends the connection.
void CertificateProbe::onSslErrors(const QList<QSslError> &errors)
{
    Result result;
    result.certificate = m_socket->peerCertificate();
    if (result.certificate.isNull() && !errors.isEmpty())
        result.certificate = errors.constFirst().certificate();
    result.errors = errors;
    if (result.certificate.isNull())
        result.failure = QStringLiteral("The server showed no certificate");
    finish(result);
}

void CertificateProbe::onEncrypted()
{
    Result result;
    result.certificate = m_socket->peerCertificate();
    if (result.certificate.isNull())
        result.failure = QStringLiteral("The server showed no certificate");
    finish(result);
}

void CertificateProbe::onFailure(const QString &why)
{
    Result result;
    result.failure = why;
    finish(result);
}

void CertificateProbe::finish(const Result &result)
{
    if (!isRunning())
        return;
    cancel();
    // Last: a receiver may destroy this probe.
    Q_EMIT finished(result);
}

} // namespace sentrel
