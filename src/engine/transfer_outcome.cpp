/*
 * Translates libcurl's result of a failed transfer into a Qt network error code and a text for the
 * user. transferFailure() gives a failure for whatever result it gets, also one it does not list,
 * so it is meant for transfers known to have failed. proxyFailure() judges the same result from
 * the proxy's side and gives nullopt when the proxy is not at fault. Neither keeps any state.
 */
#include "engine/transfer_outcome.h"

#include <QNetworkReply>

#include <curl/curl.h>

#include <cerrno>
#include <cstring>

namespace sentrel {

namespace {

// OpenSSL's words for an alert, without its codes: "tlsv13 alert certificate required".
QString tlsAlertOf(const QString &detail)
{
    // Keeps what stands between the last "::" and ", errno": "SSL routines::tlsv13 alert
    // certificate required, errno 0" gives "tlsv13 alert certificate required".
    QString reason = detail.mid(detail.lastIndexOf(QLatin1String("::")) + 2);
    const qsizetype errno_ = reason.indexOf(QLatin1String(", errno"));
    return errno_ < 0 ? reason : reason.left(errno_);
}

} // namespace

TransferFailure transferFailure(int result, long status, long osError, const QString &detail)
{
    const bool answered = status > 0;
    switch (static_cast<CURLcode>(result)) {
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        // With TLS 1.3 a server that refuses the client (no client
        // certificate, say) says so in an alert after the handshake.
        if (!answered && detail.contains(QLatin1String(" alert ")))
            return {QNetworkReply::SslHandshakeFailedError,
                QStringLiteral("SSL handshake failed: ") + tlsAlertOf(detail)};
        // An alert that comes after an answer began also ends here, as the branch above needs
        // status 0.
        if (answered)
            return {QNetworkReply::RemoteHostClosedError,
                QStringLiteral("The connection closed before the whole page arrived")};
        return {QNetworkReply::RemoteHostClosedError,
            QStringLiteral("The server closed the connection without answering")};
    case CURLE_UNSUPPORTED_PROTOCOL:
        // Only a 3xx status shows that the refused address came from a redirect; otherwise
        // libcurl's own reason is passed on.
        if (status >= 300 && status < 400)
            return {QNetworkReply::ProtocolUnknownError,
                QStringLiteral("The page redirects to an address that is not http or https")};
        return {QNetworkReply::ProtocolUnknownError, detail};
    case CURLE_TOO_MANY_REDIRECTS:
        return {QNetworkReply::TooManyRedirectsError, QStringLiteral("Too many redirects")};
    case CURLE_COULDNT_CONNECT:
        // The system's error number is more exact than libcurl's result: ECONNREFUSED keeps its
        // own code, while another error, such as EHOSTUNREACH, becomes UnknownNetworkError with
        // the system's text. At 0 there is nothing to word, so detail is used.
        if (osError != 0)
            return {osError == ECONNREFUSED ? QNetworkReply::ConnectionRefusedError
                                            : QNetworkReply::UnknownNetworkError,
                QString::fromLocal8Bit(std::strerror(static_cast<int>(osError)))};
        return {QNetworkReply::ConnectionRefusedError, detail};
    case CURLE_COULDNT_RESOLVE_HOST:
        return {QNetworkReply::HostNotFoundError, detail};
    case CURLE_OPERATION_TIMEDOUT:
        return {QNetworkReply::TimeoutError, detail};
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return {QNetworkReply::SslHandshakeFailedError,
            QStringLiteral("SSL handshake failed: ") + detail};
    case CURLE_SEND_ERROR:
        return {QNetworkReply::RemoteHostClosedError, detail};
    case CURLE_WEIRD_SERVER_REPLY:
        return {QNetworkReply::ProtocolFailure, detail};
    default:
        return {QNetworkReply::UnknownNetworkError, detail};
    }
}

// The order of the tests matters. 407 comes first, so a wanted login is told as such whatever
// libcurl returned; then the result; and the status again only for results the switch leaves open.
// A receive error with status 502 is thus the proxy's refusal, and with status 200 it is nullopt.
std::optional<TransferFailure> proxyFailure(
    int result, long status, long proxyError, const QString &detail)
{
    if (status == 407)
        return TransferFailure{QNetworkReply::ProxyAuthenticationRequiredError,
            QStringLiteral("The proxy wants a valid user name and password (HTTP status 407)")};
    switch (static_cast<CURLcode>(result)) {
    case CURLE_COULDNT_RESOLVE_PROXY:
        return TransferFailure{QNetworkReply::ProxyNotFoundError, detail};
    case CURLE_COULDNT_CONNECT:
        // A connect refused is the proxy's: the server beyond it is reached by the proxy.
        return TransferFailure{QNetworkReply::ProxyConnectionRefusedError,
            QStringLiteral("The proxy cannot be reached: ") + detail};
    case CURLE_PROXY:
        if (proxyError == CURLPX_USER_REJECTED || proxyError == CURLPX_NO_AUTH)
            return TransferFailure{QNetworkReply::ProxyAuthenticationRequiredError,
                QStringLiteral("The SOCKS proxy refused the user name and password: ") + detail};
        return TransferFailure{QNetworkReply::UnknownProxyError, QStringLiteral("Proxy: ") + detail};
    default:
        break;
    }
    // The status has to be the proxy's own: a site's 301 or 404 passed in here would be blamed on
    // the proxy.
    if (status >= 300)
        return TransferFailure{QNetworkReply::UnknownProxyError,
            QStringLiteral("The proxy refused the connection (HTTP status %1)").arg(status)};
    return std::nullopt;
}

QString timeoutText(int seconds)
{
    return seconds == 1 ? QStringLiteral("The request timed out after 1 second")
                        : QStringLiteral("The request timed out after %1 seconds").arg(seconds);
}

} // namespace sentrel
