#pragma once

#include "engine/curl_client.h"
#include "engine/curl_multi.h"
#include "engine/proxy_config.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

#include <QNetworkReply>

namespace sentrel {

class ContentDecoder;
class CurlEasy;

// The HTTP transfer control: one request at a time on libcurl, driven by the
// event loop of its thread (the transfers of one session share connections),
// reporting its progress through StateChanged on that loop. An HTTP answer
// whose whole body arrived, whatever its status code, completes the request
// (state 12) and its body is the page. Everything else is an error (state 11)
// with ResponseCode and ResponseInfo: no answer at all (refused,
// unresolved, TLS failure, time-out), answers whose headers pass 100 KB, and
// a transfer that fails after the headers (a body cut short or reset, a
// broken chunked or compressed body, a redirect loop or a redirect away from
// http and https, a page larger than 16 MB decoded). The body is read and
// decoded as it arrives, so memory stays bounded whatever the server sends. A
// control allowed to read local files (the ad panel's, for the bundled help
// site) reads a file: address from disk with GET: the file's bytes complete
// it, a missing or unreadable file is an error. Site checks never read local
// files.
//
// A control given a trusted certificate (a SHA-256 fingerprint) lets an https
// server pass while it shows that very certificate, whatever host names and
// dates it holds and whoever signed it: one made for another name passes, and
// so does one that has expired (its expiry is taken as any other's). Any other
// certificate is verified as without the trust, its host name included. The
// requests run on connections of their own, opened for the request and closed
// after it, so the trust never reaches another control's request.
class Inet : public QObject, private CurlClient
{
    Q_OBJECT
public:
    enum State {
        icNone = 0,
        icHostResolvingHost = 1,
        icHostResolved = 2,
        icConnecting = 3,
        icConnected = 4,
        icRequesting = 5,
        icRequestSent = 6,
        icReceivingResponse = 7,
        icResponseReceived = 8,
        icDisconnecting = 9,
        icDisconnected = 10,
        icError = 11,
        icResponseCompleted = 12,
    };
    // ResponseCode of a request that was refused before it started.
    static constexpr int codeBadAddress = 302;
    static constexpr int codeUnsupportedScheme = 301;
    // ResponseCode of a body that was refused: too large, or not decodable.
    static constexpr int codePageTooLarge = QNetworkReply::UnknownContentError;
    static constexpr int codeBadBody = QNetworkReply::ProtocolFailure;
    // ResponseCode of an answer whose headers are too large.
    static constexpr int codeHeadersTooLarge = QNetworkReply::ProtocolFailure;
    static constexpr int defaultTimeoutSeconds = 60;
    // A longer time-out (only an edited database holds one) is cut to this, so
    // that it stays a valid number of milliseconds.
    static constexpr int maxTimeoutSeconds = 24 * 60 * 60;

    // ResponseCode of a request that could not go through the proxy, as Qt
    // Network's QNetworkReply names them.
    static constexpr int codeProxyRefused = QNetworkReply::ProxyConnectionRefusedError;
    static constexpr int codeProxyNotFound = QNetworkReply::ProxyNotFoundError;
    static constexpr int codeProxyAuthentication = QNetworkReply::ProxyAuthenticationRequiredError;
    static constexpr int codeProxyOther = QNetworkReply::UnknownProxyError;
    // ResponseCode of a client certificate that cannot be used.
    static constexpr int codeClientCertificate = QNetworkReply::SslHandshakeFailedError;

    // What a site's request carries beyond address, method and body: the
    // defaults send the request as it always was.
    struct Extras
    {
        QString headers; // one "Name: value" a line; refused lines fail the request
        QString bearerToken; // sent as "Authorization: Bearer ..." instead of basic
        QString clientCert; // the file of a TLS client certificate; empty for none
        QString clientCertPassWord;
        bool followRedirects = true;
        bool useProxy = true; // false: direct, whatever the proxy
    };

    explicit Inet(TransferSession session, QObject *parent = nullptr);
    ~Inet() override;

    // Whole seconds, 0 for none; cut to maxTimeoutSeconds.
    void setRequestTimeout(int seconds);
    int RequestTimeout() const { return m_timeoutSeconds; }
    void setURL(const QString &url) { m_url = url; }
    QString URL() const { return m_url; }
    void setUserName(const QString &userName) { m_userName = userName; }
    void setPassword(const QString &password) { m_password = password; }
    void setLocalFilesAllowed(bool allowed) { m_localFilesAllowed = allowed; }
    // The fingerprint of the server certificate the next requests trust; empty
    // (or no fingerprint at all) for none: the system's authorities decide alone.
    void setTrustedCertificate(const QString &fingerprint);
    // For the next requests.
    void setExtras(const Extras &extras) { m_extras = extras; }
    void setProxy(const ProxyConfig &proxy) { m_proxy = proxy; }

    // Starts the request for URL in the background. Answers false, with
    // ResponseCode and ResponseInfo saying why, when it cannot start at all (an
    // address it cannot parse, a scheme other than http and https (and file
    // where allowed), an operation that is no HTTP method, a file: address with
    // another operation than GET); nothing is reported through StateChanged then.
    bool Execute(const QString &operation, const QByteArray &body, const QString &headers);
    bool StillExecuting() const { return m_executing; }
    // Aborts the request; it reports nothing more.
    void Cancel();

    // The next piece of the response body, at most size characters; empty once
    // all has been read.
    QString GetChunk(int size);
    int ResponseCode() const { return m_responseCode; }
    QString ResponseInfo() const { return m_responseInfo; }
    // Of the last request: the milliseconds from its start to the last byte of
    // a whole answer (none otherwise), the status code of the final response
    // and the expiry of the server's certificate (https), each none or invalid
    // when no answer came.
    std::optional<qint64> ResponseMs() const { return m_responseMs; }
    std::optional<int> HttpStatus() const { return m_httpStatus; }
    QDateTime CertificateExpiry() const { return m_certExpiry; }
    // Of the last request's final answer, for the evidence of a failed check:
    // its status line and header lines as received ("Name: value", each
    // ending in CR LF), the address and port that answered ("[::1]:443"), and
    // the size of its whole body as decoded; empty (0) where none came.
    QByteArray StatusLine() const { return m_statusLine; }
    QByteArray ResponseHeaders() const { return m_responseHeaders; }
    QString RemoteAddress() const { return m_remoteAddress; }
    qint64 BodyBytes() const { return m_bodyBytes; }

    // Downloads an address with GET and hands over the body (empty when the
    // request failed); the control's StateChanged reports go on as usual. done
    // is not called when the control is cancelled or destroyed first.
    bool OpenURL(const QString &url, std::function<void(const QByteArray &body, bool ok)> done);

Q_SIGNALS:
    void StateChanged(int state);

private:
    void readFile();
    // libcurl's callbacks: a header line of an answer, a piece of the body.
    static size_t onHeader(char *data, size_t size, size_t count, void *self);
    static size_t onBody(char *data, size_t size, size_t count, void *self);
    void transferEnded(int result) override;
    void reportReceiving();
    void resumeBody();
    void onTimeout();
    void stopTransfer();
    void fail(int code, const QString &text);
    // Ends the request in state 11 with the code and text already set.
    void reportError();
    void completeBody();
    // Sets code and text from the decoder's refusal.
    void failOnBody();
    // Whether the transfer failed on the size of the answer's headers: this
    // control's limit or libcurl's for one line.
    bool headersTooLarge(int result) const;

    TransferSession m_multi; // shared by the controls of one session
    std::unique_ptr<CurlEasy> m_easy; // the libcurl transfer, kept from request to request
    QTimer m_timeout;
    QTimer m_nextTurn; // lets a paused body go on at the next turn of the event loop
    QTimer m_notice; // reports the answer's headers outside libcurl's callbacks
    int m_timeoutSeconds = defaultTimeoutSeconds;
    QString m_url;
    QString m_userName;
    QString m_password;
    bool m_localFilesAllowed = false;
    QString m_trustedCert; // canonical; empty: none
    Extras m_extras;
    ProxyConfig m_proxy;
    bool m_viaProxy = false; // the running request goes through the proxy
    QString m_filePath; // of a file: address being read
    bool m_executing = false;
    bool m_transferring = false; // the easy handle is in the multi handle
    bool m_receiving = false;
    bool m_headOnly = false; // a HEAD request: no body comes
    qint64 m_turnDecoded = 0; // decoded since the body last paused
    QByteArray m_contentEncoding; // of the answer whose headers came last
    QByteArray m_contentType;
    qint64 m_headerBytes = 0; // of the answers to the running request
    QByteArray m_statusLine; // of the answer whose headers came last
    QByteArray m_responseHeaders; // of that answer
    QString m_remoteAddress;
    qint64 m_bodyBytes = 0;
    std::unique_ptr<ContentDecoder> m_decoder; // the body of the running request
    QString m_body;
    qsizetype m_chunkPosition = 0;
    int m_responseCode = 0;
    QString m_responseInfo;
    QElapsedTimer m_started;
    quint64 m_requestNumber = 0; // tells a request from the next one
    std::optional<qint64> m_responseMs;
    std::optional<int> m_httpStatus;
    QDateTime m_certExpiry;
    std::function<void(const QByteArray &, bool)> m_openUrlDone;
};

} // namespace sentrel
