#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
#include <QNetworkReply>

namespace sentrel {

class ContentDecoder;

// The HTTP transfer control: one request at a time on Qt Network, reporting its
// progress through StateChanged on the event loop. An HTTP answer whose whole
// body arrived, whatever its status code, completes the request (state 12) and
// its body is the page. Everything else is an error (state 11) with
// ResponseCode and ResponseInfo: no answer at all (refused, unresolved, TLS
// failure, time-out), and a transfer that fails after the headers (a body cut
// short or reset, a broken chunked or compressed body, a redirect loop or a
// redirect away from http and https, a page larger than 16 MB decoded). The
// body is read and decoded as it arrives, so memory stays bounded whatever the
// server sends. A control allowed to read local files (the ad panel's, for the
// bundled help site) reads a file: address from disk with GET: the file's bytes
// complete it, a missing or unreadable file is an error. Site checks never read
// local files.
//
// A control given a trusted certificate (a SHA-256 fingerprint) lets an https
// server pass whose certificate the system does not trust only while it shows
// that very certificate; its requests run on connections of their own (see
// trusting_managers.h), so the trust never reaches another control's request.
class Inet : public QObject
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
    static constexpr int defaultTimeoutSeconds = 60;
    // A longer time-out (only an edited database holds one) is cut to this, so
    // that it stays a valid number of milliseconds.
    static constexpr int maxTimeoutSeconds = 24 * 60 * 60;
    // Qt Network holds at most this much of a body that is not read yet.
    static constexpr qint64 readBufferBytes = 256 * 1024;

    explicit Inet(QNetworkAccessManager *manager, QObject *parent = nullptr);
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

    // Starts the request for URL in the background. Answers false, with
    // ResponseCode and ResponseInfo saying why, when it cannot start at all (an
    // address it cannot parse, a scheme other than http and https (and file
    // where allowed), an operation that is no HTTP method, a file: address with
    // another operation than GET); nothing is reported through StateChanged then.
    bool Execute(const QString &operation, const QByteArray &body, const QString &headers);
    bool StillExecuting() const { return m_reply != nullptr; }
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

    // Downloads an address with GET and hands over the body (empty when the
    // request failed); the control's StateChanged reports go on as usual. done
    // is not called when the control is cancelled or destroyed first.
    bool OpenURL(const QString &url, std::function<void(const QByteArray &body, bool ok)> done);

Q_SIGNALS:
    void StateChanged(int state);

private:
    // The manager the next request runs on: the shared one, or with a trusted
    // certificate the one of that fingerprint.
    QNetworkAccessManager *managerForRequest();
    void releaseTrustingManager();
    void onSslErrors(const QList<QSslError> &errors);
    // False (and the request refused) when a trusting request's answer came
    // from a certificate that is neither the trusted one nor verified.
    bool peerStillTrusted(const QNetworkReply &reply);
    void onMetaData();
    // Takes the status code and the certificate from the reply's answer.
    void noteAnswer(const QNetworkReply &reply);
    void onReadyRead();
    void onFinished();
    void onTimeout();
    void fail(int code, const QString &text);
    // Ends the request in state 11 with the code and text already set.
    void reportError(std::function<void(const QByteArray &, bool)> done);
    void pumpBody();
    void completeBody();
    // Aborts the running request because of its body and reports why.
    void refuseBody();
    // Aborts the running request and reports the code and text already set.
    void refuseAnswer();
    // Sets code and text from the decoder's refusal.
    void failOnBody();

    QNetworkAccessManager *m_manager;
    QString m_trustedCert; // canonical; empty: none
    // The trust of the running (or last) request: the fingerprint whose manager is held.
    QString m_heldTrust;
    QPointer<QNetworkAccessManager> m_trustingManager;
    // Of the certificate a server showed that is not the trusted one. Kept as
    // text: a certificate object loads the TLS backend, which plain checks never need.
    QString m_refusedFingerprint;
    QPointer<QNetworkReply> m_reply;
    QTimer m_timeout;
    QTimer m_nextTurn; // decodes more of the body at the next turn of the event loop
    int m_timeoutSeconds = defaultTimeoutSeconds;
    QString m_url;
    QString m_userName;
    QString m_password;
    bool m_localFilesAllowed = false;
    bool m_receiving = false;
    bool m_timedOut = false;
    bool m_headOnly = false; // a HEAD request: no body comes
    bool m_bodyFed = false; // bytes of the body have gone into the decoder
    bool m_replyFinished = false; // all of a whole answer is in; decoding may go on
    std::unique_ptr<ContentDecoder> m_decoder; // the body of the running request
    QString m_body;
    qsizetype m_chunkPosition = 0;
    int m_responseCode = 0;
    QString m_responseInfo;
    QElapsedTimer m_started;
    std::optional<qint64> m_lastByteMs; // all of a whole answer had arrived by then
    std::optional<qint64> m_responseMs;
    std::optional<int> m_httpStatus;
    QDateTime m_certExpiry;
    std::function<void(const QByteArray &, bool)> m_openUrlDone;
};

} // namespace sentrel
