#pragma once

#include <QString>

#include <optional>

namespace sentrel {

// How a transfer that brought no whole answer failed, as the check sees it:
// a code of Qt Network's QNetworkReply::NetworkError, as the log has always
// held them, and the reason in the user's terms.
struct TransferFailure
{
    int code = 0;
    QString text;
};

// The failure for libcurl's result of a transfer. status is the status code of
// the last answer that came (0 for none): after one, a connection that closes
// or breaks is a body cut short, and a refused protocol a redirect away from
// http and https. osError is the system's error number of a failed connect;
// detail the reason libcurl or OpenSSL gave.
TransferFailure transferFailure(int result, long status, long osError, const QString &detail);

// The failure of a transfer through a proxy, when the proxy is what failed:
// it could not be reached or found, it refused the tunnel (status is the
// status of its answer to CONNECT, or of its own answer: 407 asks for a
// login), or a SOCKS proxy refused (proxyError is libcurl's CURLproxycode).
// None when the failure lies beyond the proxy.
std::optional<TransferFailure> proxyFailure(
    int result, long status, long proxyError, const QString &detail);

// "The request timed out after N seconds", in the singular for 1.
QString timeoutText(int seconds);

} // namespace sentrel
