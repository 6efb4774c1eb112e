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
    // What every request has alike is set once; the handle is never reset, as
    // that would drop its cookie engine.
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_errorText);
    // No proxy, whatever the environment says, as with Qt Network's default.
    curl_easy_setopt(m_easy, CURLOPT_PROXY, "");
    curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(m_easy, CURLOPT_USERAGENT, userAgent);
    curl_easy_setopt(m_easy, CURLOPT_SSL_CTX_FUNCTION, &addProgramAuthorities);
    // Cookies are kept in memory (in the jar the multi handle shares), never
    // read from or written to a file.
    curl_easy_setopt(m_easy, CURLOPT_COOKIEFILE, "");
}

CurlEasy::~CurlEasy()
{
    curl_easy_cleanup(m_easy);
    curl_slist_free_all(m_headers);
}

void CurlEasy::prepare(const Request &request, Callback onHeader, Callback onBody, void *owner)
{
    m_errorText[0] = '\0';
    curl_easy_setopt(m_easy, CURLOPT_URL, request.url.constData());
    curl_easy_setopt(m_easy, CURLOPT_MAXREDIRS, static_cast<long>(request.maxRedirects));
    curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, owner);
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, owner);
    curl_easy_setopt(m_easy, CURLOPT_PRIVATE, owner);

    curl_slist *headers = nullptr;
    bool hasContentType = false;
    for (const QByteArray &line : request.headerLines) {
        headers = curl_slist_append(headers, line.constData());
        hasContentType = hasContentType || line.startsWith("Content-Type:");
    }
    // A body goes at once, without waiting for the server's consent, and with
    // no content type but the one the request names.
    headers = curl_slist_append(headers, "Expect:");
    if (!hasContentType)
        headers = curl_slist_append(headers, "Content-Type:");
    curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, headers);
    curl_slist_free_all(m_headers);
    m_headers = headers;

    // Every option of the method is set, so nothing of the last request's stays.
    const QByteArray method = request.method.toUpper();
    const bool named = method == "GET" || method == "POST" || method == "HEAD";
    curl_easy_setopt(m_easy, CURLOPT_NOBODY, 0L);
    if (method == "HEAD") {
        curl_easy_setopt(m_easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(m_easy, CURLOPT_NOBODY, 1L);
    } else if (!request.body.isEmpty() || method == "POST") {
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl_easy_setopt(m_easy, CURLOPT_COPYPOSTFIELDS, request.body.constData());
    } else {
        curl_easy_setopt(m_easy, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(
        m_easy, CURLOPT_CUSTOMREQUEST, named ? nullptr : request.method.constData());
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
