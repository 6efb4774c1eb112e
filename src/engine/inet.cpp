#include "engine/inet.h"

#include "engine/body_text.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>

namespace sentrel {

namespace {

// An HTTP method is a token: letters, digits and a few marks, no blanks.
bool isHttpToken(const QString &operation)
{
    static const QRegularExpression token(QStringLiteral("^[!#$%&'*+.^_`|~0-9A-Za-z-]+$"));
    return token.match(operation).hasMatch();
}

void addHeaderLines(QNetworkRequest &request, const QString &headers)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r?\n"));
    for (const QString &line : headers.split(lineEnd, Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0)
            request.setRawHeader(
                line.left(colon).trimmed().toLatin1(), line.mid(colon + 1).trimmed().toLatin1());
    }
}

} // namespace

Inet::Inet(QNetworkAccessManager *manager, QObject *parent) : QObject(parent), m_manager(manager)
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, &Inet::onTimeout);
}

Inet::~Inet()
{
    Cancel();
}

bool Inet::Execute(const QString &operation, const QByteArray &body, const QString &headers)
{
    Cancel();
    m_responseCode = 0;
    m_responseInfo.clear();
    m_body.clear();
    m_chunkPosition = 0;
    m_receiving = false;
    m_timedOut = false;

    const QUrl url(m_url.trimmed());
    const QString scheme = url.scheme().toLower();
    // A file: address reads a file of this machine (the bundled help site).
    const bool isFile = m_localFilesAllowed && url.isLocalFile();
    if (!url.isValid() || scheme.isEmpty()) {
        fail(codeBadAddress, QStringLiteral("The address \"%1\" cannot be used").arg(m_url));
        return false;
    }
    if (!isFile && scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        fail(codeUnsupportedScheme,
            QStringLiteral("The scheme \"%1\" is not supported").arg(scheme));
        return false;
    }
    if (!isFile && url.host().isEmpty()) {
        fail(codeBadAddress, QStringLiteral("The address \"%1\" cannot be used").arg(m_url));
        return false;
    }
    if (!isHttpToken(operation)) {
        fail(codeBadAddress, QStringLiteral("\"%1\" is not an HTTP method").arg(operation));
        return false;
    }
    if (isFile && operation.compare(QLatin1String("GET"), Qt::CaseInsensitive) != 0) {
        fail(codeUnsupportedScheme, QStringLiteral("A file can only be read with GET"));
        return false;
    }

    QNetworkRequest request(url);
    addHeaderLines(request, headers);
    if (!m_userName.isEmpty()) {
        const QByteArray credentials = (m_userName + QLatin1Char(':') + m_password).toUtf8();
        request.setRawHeader("Authorization", "Basic " + credentials.toBase64());
    }
    m_reply = isFile ? m_manager->get(request)
                     : m_manager->sendCustomRequest(request, operation.toLatin1(), body);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &Inet::onMetaData);
    connect(m_reply, &QNetworkReply::finished, this, &Inet::onFinished);
    if (m_timeoutSeconds > 0)
        m_timeout.start(m_timeoutSeconds * 1000);
    Q_EMIT StateChanged(icRequesting);
    return true;
}

void Inet::Cancel()
{
    m_timeout.stop();
    m_openUrlDone = nullptr;
    if (QNetworkReply *reply = m_reply) {
        m_reply = nullptr;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

QString Inet::GetChunk(int size)
{
    const QString piece = m_body.mid(m_chunkPosition, size);
    m_chunkPosition += piece.size();
    return piece;
}

bool Inet::OpenURL(const QString &url, std::function<void(const QByteArray &, bool)> done)
{
    setURL(url);
    if (!Execute(QStringLiteral("GET"), {}, {}))
        return false;
    m_openUrlDone = std::move(done);
    return true;
}

void Inet::onMetaData()
{
    if (!m_receiving) {
        m_receiving = true;
        Q_EMIT StateChanged(icReceivingResponse);
    }
}

void Inet::onTimeout()
{
    if (!m_reply)
        return;
    m_timedOut = true;
    m_reply->abort(); // finishes the reply, which reports the time-out
}

void Inet::fail(int code, const QString &text)
{
    m_responseCode = code;
    m_responseInfo = text;
}

void Inet::onFinished()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    m_reply = nullptr;
    m_timeout.stop();
    reply->deleteLater();
    auto done = std::move(m_openUrlDone);
    m_openUrlDone = nullptr;

    // A file answers when it could be read; a server, with any status at all.
    const bool answered = reply->url().isLocalFile()
        ? reply->error() == QNetworkReply::NoError
        : reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
    if (m_timedOut || !answered) {
        if (m_timedOut)
            fail(QNetworkReply::TimeoutError,
                QStringLiteral("The request timed out after %1 seconds").arg(m_timeoutSeconds));
        else
            fail(reply->error(), reply->errorString());
        // A handler may destroy this control; nothing of it is touched afterwards.
        const QPointer<Inet> self(this);
        Q_EMIT StateChanged(icError);
        if (self && done)
            done({}, false);
        return;
    }

    const QByteArray bytes = reply->readAll();
    m_body = bodyText(bytes, reply->rawHeader("Content-Type"));
    m_chunkPosition = 0;
    // "Response received" comes while the request still counts as executing,
    // "completed" once it no longer does.
    m_reply = reply;
    const QPointer<Inet> self(this);
    Q_EMIT StateChanged(icResponseReceived);
    if (!self || m_reply != reply)
        return;
    m_reply = nullptr;
    Q_EMIT StateChanged(icResponseCompleted);
    if (self && done)
        done(bytes, true);
}

} // namespace sentrel
