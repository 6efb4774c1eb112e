#include "engine/curl_easy.h"

#include <QSslCertificate>
#include <QSslConfiguration>

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <ctime>
#include <stdexcept>

namespace sentrel {

namespace {

// As Qt Network's default, which servers have long seen from this program.
constexpr const char *userAgent = "Mozilla/5.0";

// The authorities the program trusts beyond the system's, those of Qt's default
// TLS configuration, join the store libcurl made from the system's.
CURLcode addProgramAuthorities(CURL *, void *context, void *)
{
    const QList<QSslCertificate> authorities = QSslConfiguration::defaultConfiguration().caCertificates();
    X509_STORE *store = SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(context));
    for (const QSslCertificate &authority : authorities) {
        const QByteArray der = authority.toDer();
        const auto *bytes = reinterpret_cast<const unsigned char *>(der.constData());
        if (X509 *certificate = d2i_X509(nullptr, &bytes, der.size())) {
            X509_STORE_add_cert(store, certificate);
            X509_free(certificate);
        }
    }
    return CURLE_OK;
}

} // namespace

CurlEasy::CurlEasy() : m_easy(curl_easy_init())
{
    if (!m_easy)
        throw std::runtime_error("libcurl cannot make a transfer");
}

CurlEasy::~CurlEasy()
{
    curl_easy_cleanup(m_easy);
    curl_slist_free_all(m_headers);
}

void CurlEasy::prepare(const Request &request, Callback onHeader, Callback onBody, void *owner)
{
    curl_easy_reset(m_easy);
    curl_slist_free_all(m_headers);
    m_headers = nullptr;
    m_errorText[0] = '\0';
    curl_easy_setopt(m_easy, CURLOPT_URL, request.url.constData());
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_errorText);
    curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(m_easy, CURLOPT_MAXREDIRS, static_cast<long>(request.maxRedirects));
    curl_easy_setopt(m_easy, CURLOPT_USERAGENT, userAgent);
    curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, owner);
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, owner);
    curl_easy_setopt(m_easy, CURLOPT_PRIVATE, owner);
    curl_easy_setopt(m_easy, CURLOPT_SSL_CTX_FUNCTION, &addProgramAuthorities);

    bool hasContentType = false;
    for (const QByteArray &line : request.headerLines) {
        m_headers = curl_slist_append(m_headers, line.constData());
        hasContentType = hasContentType || line.startsWith("Content-Type:");
    }
    // A body goes at once, without waiting for the server's consent, and with
    // no content type but the one the request names.
    m_headers = curl_slist_append(m_headers, "Expect:");
    if (!hasContentType)
        m_headers = curl_slist_append(m_headers, "Content-Type:");
    curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headers);

    const QByteArray method = request.method.toUpper();
    if (method == "HEAD") {
        curl_easy_setopt(m_easy, CURLOPT_NOBODY, 1L);
        return;
    }
    if (!request.body.isEmpty() || method == "POST") {
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl_easy_setopt(m_easy, CURLOPT_COPYPOSTFIELDS, request.body.constData());
    } else {
        curl_easy_setopt(m_easy, CURLOPT_HTTPGET, 1L);
    }
    if (request.method != "GET" && request.method != "POST")
        curl_easy_setopt(m_easy, CURLOPT_CUSTOMREQUEST, request.method.constData());
}

QDateTime CurlEasy::peerCertificateExpiry() const
{
    curl_tlssessioninfo *session = nullptr;
    if (curl_easy_getinfo(m_easy, CURLINFO_TLS_SSL_PTR, &session) != CURLE_OK || !session
        || session->backend != CURLSSLBACKEND_OPENSSL || !session->internals)
        return {};
    const X509 *peer = SSL_get0_peer_certificate(static_cast<SSL *>(session->internals));
    std::tm expiry = {};
    if (!peer || ASN1_TIME_to_tm(X509_get0_notAfter(peer), &expiry) != 1)
        return {};
    return QDateTime(QDate(expiry.tm_year + 1900, expiry.tm_mon + 1, expiry.tm_mday),
        QTime(expiry.tm_hour, expiry.tm_min, expiry.tm_sec), Qt::UTC);
}

} // namespace sentrel
