#include "engine/inet.h"

#include "base/certificate_fingerprint.h"
#include "engine/body_text.h"
#include "engine/content_decoder.h"
#include "engine/transfer_outcome.h"
#include "engine/trusting_managers.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace sentrel {

namespace {

// A body is taken from Qt Network in pieces of at most this size; a
// compressed one in small pieces, since one byte of it may unpack to a
// thousand.
constexpr qint64 readPieceBytes = 64 * 1024;
constexpr qint64 compressedPieceBytes = 1024;
// At most this much of a body is decoded in one turn of the event loop, so
// that a compression bomb does not hold the loop (and with it the throttle
// of every other transfer) while it unpacks.
constexpr qint64 decodedBytesPerTurn = 1024 * 1024;
// As browsers do: more redirects than this are a loop.
constexpr int maxRedirects = 20;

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

// Why a trusting request refused its server, with the fingerprint of the
// certificate it showed.
QString untrustedText(const QString &reason, const QString &shown)
{
    return QStringLiteral("%1; the server's certificate (SHA-256 %2) is not the one trusted "
                          "for this site")
        .arg(reason, shown);
}

} // namespace

Inet::Inet(QNetworkAccessManager *manager, QObject *parent) : QObject(parent), m_manager(manager)
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, &Inet::onTimeout);
    m_nextTurn.setSingleShot(true);
    connect(&m_nextTurn, &QTimer::timeout, this, &Inet::pumpBody);
}

Inet::~Inet()
{
    Cancel();
    releaseTrustingManager();
}

void Inet::setTrustedCertificate(const QString &fingerprint)
{
    m_trustedCert = canonicalFingerprint(fingerprint);
}

QNetworkAccessManager *Inet::managerForRequest()
{
    if (m_trustedCert != m_heldTrust || !m_trustingManager)
        releaseTrustingManager();
    if (m_trustedCert.isEmpty())
        return m_manager;
    if (!m_trustingManager) {
        m_trustingManager = TrustingManagers::of(*m_manager).acquire(m_trustedCert);
        m_heldTrust = m_trustedCert;
    }
    return m_trustingManager;
}

void Inet::releaseTrustingManager()
{
    // The registry goes with the shared manager, and the trusting ones with it.
    if (!m_heldTrust.isEmpty() && m_trustingManager)
        TrustingManagers::of(*m_manager).release(m_heldTrust);
    m_heldTrust.clear();
    m_trustingManager = nullptr;
}

void Inet::setRequestTimeout(int seconds)
{
    m_timeoutSeconds = std::clamp(seconds, 0, maxTimeoutSeconds);
}

bool Inet::Execute(const QString &operation, const QByteArray &body, const QString &headers)
{
    Cancel();
    m_responseCode = 0;
    m_responseInfo.clear();
    m_lastByteMs.reset();
    m_responseMs.reset();
    m_httpStatus.reset();
    m_certExpiry = QDateTime();
    m_refusedFingerprint.clear();
    m_body.clear();
    m_chunkPosition = 0;
    m_receiving = false;
    m_timedOut = false;
    m_bodyFed = false;
    m_replyFinished = false;
    m_decoder.reset();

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
    // Only the codings that are decoded here, in bounded steps; naming them
    // also keeps Qt Network from decoding the body on its own.
    request.setRawHeader("Accept-Encoding", ContentDecoder::acceptedEncodings);
    request.setMaximumRedirectsAllowed(maxRedirects);
    if (!m_userName.isEmpty()) {
        const QByteArray credentials = (m_userName + QLatin1Char(':') + m_password).toUtf8();
        request.setRawHeader("Authorization", "Basic " + credentials.toBase64());
    }
    m_headOnly = operation.compare(QLatin1String("HEAD"), Qt::CaseInsensitive) == 0;
    QNetworkAccessManager *manager = isFile ? m_manager : managerForRequest();
    m_reply = isFile ? manager->get(request)
                     : manager->sendCustomRequest(request, operation.toLatin1(), body);
    m_reply->setReadBufferSize(readBufferBytes);
    // Qt Network bounds its own reading of the socket by the read buffer size
    // only when the size is set once the request is under way: set only
    // before, it bounds what is handed over here, and the rest of a fast body
    // piles up unread. So it is set again when the request has gone out.
    connect(m_reply, &QNetworkReply::requestSent, this, [this] {
        if (m_reply)
            m_reply->setReadBufferSize(readBufferBytes);
    });
    // Without a trusted certificate an error is never ignored: no handler is needed.
    if (!m_heldTrust.isEmpty())
        connect(m_reply, &QNetworkReply::sslErrors, this, &Inet::onSslErrors);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &Inet::onMetaData);
    connect(m_reply, &QNetworkReply::readyRead, this, &Inet::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &Inet::onFinished);
    if (m_timeoutSeconds > 0)
        m_timeout.start(m_timeoutSeconds * 1000);
    m_started.start();
    Q_EMIT StateChanged(icRequesting);
    return true;
}

void Inet::Cancel()
{
    m_timeout.stop();
    m_nextTurn.stop();
    m_openUrlDone = nullptr;
    m_decoder.reset();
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

void Inet::onSslErrors(const QList<QSslError> &errors)
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    QSslCertificate peer = reply->sslConfiguration().peerCertificate();
    if (peer.isNull() && !errors.isEmpty())
        peer = errors.constFirst().certificate();
    if (fingerprintMatches(peer, m_heldTrust))
        reply->ignoreSslErrors(errors); // these errors of this certificate only
    else // not ignored: the handshake fails with Qt's reason
        m_refusedFingerprint = certificateFingerprint(peer);
}

bool Inet::peerStillTrusted(const QNetworkReply &reply)
{
    if (m_heldTrust.isEmpty()
        || reply.url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return true;
    // Every answer is checked, not only a new connection's handshake: a
    // reused connection reports no errors again.
    const QSslConfiguration tls = reply.sslConfiguration();
    const QSslCertificate peer = tls.peerCertificate();
    if (fingerprintMatches(peer, m_heldTrust))
        return true;
    const QList<QSslError> errors
        = QSslCertificate::verify(tls.peerCertificateChain(), reply.url().host());
    if (errors.isEmpty())
        return true;
    fail(QNetworkReply::SslHandshakeFailedError,
        untrustedText(errors.constFirst().errorString(), certificateFingerprint(peer)));
    return false;
}

void Inet::onMetaData()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    if (!peerStillTrusted(*reply)) {
        refuseAnswer();
        return;
    }
    noteAnswer(*reply);
    // The headers that count are those of the answer whose body comes: a
    // redirect followed before it has none.
    if (!m_bodyFed) {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        m_decoder = std::make_unique<ContentDecoder>(reply->rawHeader("Content-Encoding"),
            m_headOnly || !length.isValid() ? -1 : length.toLongLong());
        if (m_decoder->fault() != ContentDecoder::Fault::None) {
            refuseBody();
            return;
        }
    }
    if (!m_receiving) {
        m_receiving = true;
        Q_EMIT StateChanged(icReceivingResponse);
    }
}

void Inet::noteAnswer(const QNetworkReply &reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        m_httpStatus = status.toInt();
    // Only an https answer has a certificate; asking a plain one would load
    // the TLS backend for nothing.
    if (reply.url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        m_certExpiry = QDateTime();
        return;
    }
    const QSslCertificate peer = reply.sslConfiguration().peerCertificate();
    m_certExpiry = peer.isNull() ? QDateTime() : peer.expiryDate().toUTC();
}

void Inet::onReadyRead()
{
    if (!m_nextTurn.isActive())
        pumpBody();
}

// Decodes what has arrived of the body, up to a turn's share; more waits for
// the next turn. Once all is in and decoded, the request completes.
void Inet::pumpBody()
{
    QNetworkReply *reply = m_reply;
    if (!reply)
        return;
    if (!m_decoder)
        m_decoder = std::make_unique<ContentDecoder>(reply->rawHeader("Content-Encoding"));
    // A plain body is only copied: all that has arrived is taken at once.
    const bool compressed = m_decoder->isCompressed();
    const qint64 piece = compressed ? compressedPieceBytes : readPieceBytes;
    const qint64 until
        = compressed ? m_decoder->size() + decodedBytesPerTurn : std::numeric_limits<qint64>::max();
    while (reply->bytesAvailable() > 0 && m_decoder->size() < until) {
        const QByteArray bytes = reply->read(piece);
        if (bytes.isEmpty())
            break;
        m_bodyFed = true;
        if (!m_decoder->feed(bytes)) {
            refuseBody();
            return;
        }
    }
    if (reply->bytesAvailable() > 0)
        m_nextTurn.start(0);
    else if (m_replyFinished)
        completeBody();
}

void Inet::refuseBody()
{
    failOnBody();
    refuseAnswer();
}

void Inet::refuseAnswer()
{
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    m_timeout.stop();
    m_nextTurn.stop();
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    m_decoder.reset();
    auto done = std::move(m_openUrlDone);
    m_openUrlDone = nullptr;
    reportError(std::move(done));
}

void Inet::failOnBody()
{
    const bool tooLarge = m_decoder->fault() == ContentDecoder::Fault::TooLarge;
    fail(tooLarge ? codePageTooLarge : codeBadBody, m_decoder->faultText());
    m_decoder.reset();
}

void Inet::reportError(std::function<void(const QByteArray &, bool)> done)
{
    // A handler may destroy this control; nothing of it is touched afterwards.
    const QPointer<Inet> self(this);
    Q_EMIT StateChanged(icError);
    if (self && done)
        done({}, false);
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
    m_timeout.stop();
    if (!m_timedOut && isWholeAnswer(*reply)) {
        // The rest of the body may still wait to be decoded.
        m_replyFinished = true;
        m_lastByteMs = m_started.elapsed();
        noteAnswer(*reply);
        if (!m_nextTurn.isActive())
            pumpBody();
        return;
    }
    m_reply = nullptr;
    m_nextTurn.stop();
    reply->deleteLater();
    auto done = std::move(m_openUrlDone);
    m_openUrlDone = nullptr;
    m_decoder.reset();
    if (m_timedOut)
        fail(QNetworkReply::TimeoutError, timeoutText(m_timeoutSeconds));
    else if (!m_refusedFingerprint.isEmpty())
        fail(reply->error(), untrustedText(failureText(*reply), m_refusedFingerprint));
    else
        fail(reply->error(), failureText(*reply));
    reportError(std::move(done));
}

void Inet::completeBody()
{
    QNetworkReply *reply = m_reply;
    m_reply = nullptr;
    reply->deleteLater();
    auto done = std::move(m_openUrlDone);
    m_openUrlDone = nullptr;
    if (!m_decoder->finish()) {
        failOnBody();
        reportError(std::move(done));
        return;
    }

    const QByteArray bytes = m_decoder->takeBody();
    m_decoder.reset();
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
    m_responseMs = m_lastByteMs;
    Q_EMIT StateChanged(icResponseCompleted);
    if (self && done)
        done(bytes, true);
}

} // namespace sentrel
