#pragma once

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <QTimer>

#include "engine/proxy_config.h"

#include <memory>

class QSslSocket;

namespace sentrel {

// Fetches the certificate an https server shows, so that the user can decide
// whether to trust it: a TLS handshake that ends as soon as the certificate is
// in. Nothing is sent to the server (no request, no credentials), and the
// answer comes within the time-out, on the event loop.
class CertificateProbe : public QObject
{
    Q_OBJECT
public:
    struct Result
    {
        QSslCertificate certificate; // null when none came
        QList<QSslError> errors; // why the system does not trust it; empty when it does
        QString failure; // why no certificate came
    };

    static constexpr int defaultTimeoutSeconds = 20;

    explicit CertificateProbe(QObject *parent = nullptr);
    ~CertificateProbe() override;

    // The host and port of an https address, for instance "intranet:8443";
    // empty for any other address.
    static QString serverOf(const QString &url);

    // Connects to the server of an https address. Answers false, and reports
    // nothing, for another address or while a probe runs; otherwise finished
    // comes once.
    bool start(const QString &url, int timeoutSeconds = defaultTimeoutSeconds);
    // The proxy the next probes go through (an http proxy's CONNECT, or
    // socks5h); direct at first. Through an https proxy a probe fails and says so.
    void setProxy(const ProxyRoute &route) { m_proxy = route; }
    bool isRunning() const { return m_socket != nullptr; }
    // Ends a running probe; it reports nothing.
    void cancel();

Q_SIGNALS:
    void finished(const sentrel::CertificateProbe::Result &result);

private:
    void onSslErrors(const QList<QSslError> &errors);
    void onEncrypted();
    void onFailure(const QString &why);
    void finish(const Result &result);

    std::unique_ptr<QSslSocket> m_socket;
    QTimer m_timeout;
    int m_timeoutSeconds = defaultTimeoutSeconds;
    ProxyRoute m_proxy;
};

} // namespace sentrel
