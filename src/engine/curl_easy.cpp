#include "engine/curl_easy.h"

#include "engine/client_certificate.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <ctime>
#include <stdexcept>

namespace sentrel {

namespace {

// As Qt Network's default, which servers have long seen from this program.
constexpr const char *userAgent = "Mozilla/5.0";

// The index of the SSL_CTX data that points a connection's verification back
// to its request.
int requestIndex()
{
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// The SHA-256 fingerprint of a certificate, in the form the sites store it.
QString fingerprintOf(X509 *certificate)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!certificate || X509_digest(certificate, EVP_sha256(), digest, &length) != 1)
        return {};
    const QByteArray bytes(reinterpret_cast<const char *>(digest), int(length));
    return QString::fromLatin1(bytes.toHex(':').toUpper());
}

} // namespace

// The authorities the program trusts beyond the system's, those of Qt's default
// TLS configuration, join the store libcurl made from the system's. A request
// that trusts a certificate verifies the peer itself. The trusted certificate
// is that very certificate: when the server shows it, every error passes,
// whatever host name and dates it holds and whoever signed it. Any other
// certificate is verified as usual, the host name through OpenSSL's own check
// (libcurl's is off for these requests).
CURLcode CurlEasy::setUpTls(CURL *, void *context, void *self)
{
    auto *tls = static_cast<SSL_CTX *>(context);
    const QList<QSslCertificate> authorities
        = QSslConfiguration::defaultConfiguration().caCertificates();
    X509_STORE *store = SSL_CTX_get_cert_store(tls);
    for (const QSslCertificate &authority : authorities) {
        const QByteArray der = authority.toDer();
        const auto *bytes = reinterpret_cast<const unsigned char *>(der.constData());
        if (X509 *certificate = d2i_X509(nullptr, &bytes, der.size())) {
            X509_STORE_add_cert(store, certificate);
            X509_free(certificate);
        }
    }
    auto &easy = *static_cast<CurlEasy *>(self);
    if (easy.m_clientCertificate && !easy.m_clientCertificate->useIn(tls))
        return CURLE_SSL_CERTPROBLEM;
    if (easy.m_trusted.isEmpty())
        return CURLE_OK;
    char *url = nullptr;
    curl_easy_getinfo(easy.m_easy, CURLINFO_EFFECTIVE_URL, &url);
    const QByteArray host = QUrl(QString::fromLatin1(url)).host().toLatin1();
    X509_VERIFY_PARAM *param = SSL_CTX_get0_param(tls);
    if (X509_VERIFY_PARAM_set1_ip_asc(param, host.constData()) != 1
        && X509_VERIFY_PARAM_set1_host(param, host.constData(), size_t(host.size())) != 1)
        return CURLE_SSL_CONNECT_ERROR;
    SSL_CTX_set_ex_data(tls, requestIndex(), &easy);
    SSL_CTX_set_verify(tls, SSL_VERIFY_PEER, &CurlEasy::verifyTrusting);
    return CURLE_OK;
}

int CurlEasy::verifyTrusting(int verified, X509_STORE_CTX *store)
{
    auto *ssl = static_cast<SSL *>(
        X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto *easy = ssl
        ? static_cast<CurlEasy *>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), requestIndex()))
        : nullptr;
    if (!easy)
        return verified;
    // Whatever the error (another host name, expired, no authority) and
    // wherever in the chain, the server's own certificate decides.
    const QString shown = fingerprintOf(X509_STORE_CTX_get0_cert(store));
    if (!shown.isEmpty() && shown == easy->m_trusted) {
        // libcurl reads the verification's result after the handshake too.
        X509_STORE_CTX_set_error(store, X509_V_OK);
        return 1;
    }
    if (!verified)
        easy->m_refused = shown;
    return verified;
}

CurlEasy::CurlEasy() : m_easy(curl_easy_init())
{
    if (!m_easy)
        throw std::runtime_error("libcurl cannot make a transfer");
    // What every request has alike is set once; the handle is never reset, as
    // that would drop its cookie engine.
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_errorText);
    curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_easy, CURLOPT_USERAGENT, userAgent);
    curl_easy_setopt(m_easy, CURLOPT_SSL_CTX_FUNCTION, &CurlEasy::setUpTls);
    curl_easy_setopt(m_easy, CURLOPT_SSL_CTX_DATA, this);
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
    m_refused.clear();
    m_trusted = request.trustedFingerprint;
    m_clientCertificate = request.clientCertificate;
    // A trusting request checks the host name of any certificate but the
    // trusted one itself (setUpTls), and runs on a connection of its own,
    // opened for it and closed after it, without resuming a TLS session: the
    // trust never reaches another request. So does a request that presents a
    // client certificate, which libcurl does not know of when it matches
    // connections.
    const bool trusting = !m_trusted.isEmpty();
    const bool ownConnection = trusting || m_clientCertificate;
    curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYHOST, trusting ? 0L : 2L);
    curl_easy_setopt(m_easy, CURLOPT_FRESH_CONNECT, ownConnection ? 1L : 0L);
    curl_easy_setopt(m_easy, CURLOPT_FORBID_REUSE, ownConnection ? 1L : 0L);
    curl_easy_setopt(m_easy, CURLOPT_SSL_SESSIONID_CACHE, ownConnection ? 0L : 1L);
    curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
    // No proxy unless one is given, whatever the environment says.
    curl_easy_setopt(m_easy, CURLOPT_PROXY, request.proxy.constData());
    // libcurl copies the texts it is given.
    const bool proxyLogin = !request.proxy.isEmpty() && !request.proxyUserName.isEmpty();
    curl_easy_setopt(m_easy, CURLOPT_PROXYUSERNAME,
        proxyLogin ? request.proxyUserName.constData() : nullptr);
    curl_easy_setopt(m_easy, CURLOPT_PROXYPASSWORD,
        proxyLogin ? request.proxyPassword.constData() : nullptr);
    curl_easy_setopt(
        m_easy, CURLOPT_NOPROXY, request.noProxy.isEmpty() ? nullptr : request.noProxy.constData());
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
        hasContentType = hasContentType || line.toLower().startsWith("content-type:");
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
    // These send a body, an empty one too (with its length, as servers want).
    const bool sendsBody = method == "POST" || method == "PUT" || method == "PATCH";
    curl_easy_setopt(m_easy, CURLOPT_NOBODY, 0L);
    if (method == "HEAD") {
        curl_easy_setopt(m_easy, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(m_easy, CURLOPT_NOBODY, 1L);
    } else if (!request.body.isEmpty() || sendsBody) {
        curl_easy_setopt(m_easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl_easy_setopt(m_easy, CURLOPT_COPYPOSTFIELDS, request.body.constData());
    } else {
        curl_easy_setopt(m_easy, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(m_easy, CURLOPT_CUSTOMREQUEST, named ? nullptr : request.method.constData());
}

QString CurlEasy::failureDetail(int result) const
{
    if (result == CURLE_PEER_FAILED_VERIFICATION) {
        long verification = X509_V_OK;
        curl_easy_getinfo(m_easy, CURLINFO_SSL_VERIFYRESULT, &verification);
        if (verification != X509_V_OK)
            return QString::fromLatin1(X509_verify_cert_error_string(verification));
    }
    if (m_errorText[0] != '\0')
        return QString::fromLocal8Bit(m_errorText);
    return QString::fromLatin1(curl_easy_strerror(static_cast<CURLcode>(result)));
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
