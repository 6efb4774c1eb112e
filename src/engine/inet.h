#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QNetworkAccessManager;
#include <QNetworkReply>

namespace sentrel {

// The HTTP transfer control: one request at a time on Qt Network, reporting its
// progress through StateChanged on the event loop. Any HTTP answer, whatever its
// status code, completes the request (state 12) and its body is the page; only
// getting no answer at all (refused, unresolved, TLS failure, time-out, reset)
// is an error (state 11) with ResponseCode and ResponseInfo. A control allowed
// to read local files (the ad panel's, for the bundled help site) reads a file:
// address from disk with GET: the file's bytes complete it, a missing or
// unreadable file is an error. Site checks never read local files.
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
    static constexpr int defaultTimeoutSeconds = 60;

    explicit Inet(QNetworkAccessManager *manager, QObject *parent = nullptr);
    ~Inet() override;

    void setRequestTimeout(int seconds) { m_timeoutSeconds = seconds; }
    int RequestTimeout() const { return m_timeoutSeconds; }
    void setURL(const QString &url) { m_url = url; }
    QString URL() const { return m_url; }
    void setUserName(const QString &userName) { m_userName = userName; }
    void setPassword(const QString &password) { m_password = password; }
    void setLocalFilesAllowed(bool allowed) { m_localFilesAllowed = allowed; }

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

    // Downloads an address with GET and hands over the body (empty when the
    // request failed); the control's StateChanged reports go on as usual. done
    // is not called when the control is cancelled or destroyed first.
    bool OpenURL(const QString &url, std::function<void(const QByteArray &body, bool ok)> done);

Q_SIGNALS:
    void StateChanged(int state);

private:
    void onMetaData();
    void onFinished();
    void onTimeout();
    void fail(int code, const QString &text);

    QNetworkAccessManager *m_manager;
    QPointer<QNetworkReply> m_reply;
    QTimer m_timeout;
    int m_timeoutSeconds = defaultTimeoutSeconds;
    QString m_url;
    QString m_userName;
    QString m_password;
    bool m_localFilesAllowed = false;
    bool m_receiving = false;
    bool m_timedOut = false;
    QString m_body;
    qsizetype m_chunkPosition = 0;
    int m_responseCode = 0;
    QString m_responseInfo;
    std::function<void(const QByteArray &, bool)> m_openUrlDone;
};

} // namespace sentrel
