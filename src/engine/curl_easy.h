#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <curl/curl.h>

namespace sentrel {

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
    // libcurl's words for the last failure, empty when it gave none.
    const char *errorText() const { return m_errorText; }
    // The expiry of the peer certificate of the connection in use, while the
    // transfer runs (libcurl's callbacks); invalid without TLS.
    QDateTime peerCertificateExpiry() const;

private:
    CURL *m_easy;
    curl_slist *m_headers = nullptr;
    char m_errorText[CURL_ERROR_SIZE] = {};
};

} // namespace sentrel
