#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <curl/curl.h>
#include <openssl/types.h>

#include <memory>

namespace sentrel {

class ClientCertificate;

// One libcurl easy handle with what its options point to, reused from request
// to request, so that a transfer control sets it up once.
class CurlEasy
{
public:
    struct Request
    {
        QByteArray url; // encoded
        QByteArray method;
        QByteArray body;
        QList<QByteArray> headerLines; // "Name: value"
        int maxRedirects = 0;
        // The SHA-256 fingerprint of a server certificate trusted whatever its
        // names, dates and issuer ("AB:01:..."); empty for none.
        QString trustedFingerprint;
        bool followRedirects = true;
        // The proxy: "scheme://host:port", empty for none; the hosts that go direct.
        QByteArray proxy;
        QByteArray proxyUserName;
        QByteArray proxyPassword;
        QByteArray noProxy;
        // The certificate the connection presents when the server asks; null for none.
        std::shared_ptr<const ClientCertificate> clientCertificate;
    };
    using Callback = size_t (*)(char *data, size_t size, size_t count, void *self);

    CurlEasy();
    ~CurlEasy();
    CurlEasy(const CurlEasy &) = delete;
    CurlEasy &operator=(const CurlEasy &) = delete;

    CURL *handle() const { return m_easy; }
    // Sets the handle up for the request; headers and body go to the callbacks
    // with owner, and owner is the handle's private pointer.
    void prepare(const Request &request, Callback onHeader, Callback onBody, void *owner);
    // Why the last transfer failed with libcurl's result: OpenSSL's reason for
    // a peer it did not verify, else libcurl's words.
    QString failureDetail(int result) const;
    // The fingerprint of a certificate a trusting request refused; empty when
    // none was.
    QString refusedFingerprint() const { return m_refused; }
    // The expiry of the peer certificate of the connection in use, while the
    // transfer runs (libcurl's callbacks); invalid without TLS.
    QDateTime peerCertificateExpiry() const;

private:
    static CURLcode setUpTls(CURL *, void *context, void *self);
    static int verifyTrusting(int verified, X509_STORE_CTX *store);

    CURL *m_easy;
    QString m_trusted;
    QString m_refused;
    std::shared_ptr<const ClientCertificate> m_clientCertificate;
    curl_slist *m_headers = nullptr;
    char m_errorText[CURL_ERROR_SIZE] = {};
};

} // namespace sentrel
