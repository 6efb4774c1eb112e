#include "engine/inet.h"

#include "base/certificate_fingerprint.h"
#include "base/request_headers.h"
#include "engine/body_text.h"
#include "engine/client_certificate.h"
#include "engine/content_decoder.h"
#include "engine/curl_easy.h"
#include "engine/curl_multi.h"
#include "engine/transfer_outcome.h"

#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace sentrel {

namespace {

// At most this much of a compressed body is decoded before the transfer
// pauses for a turn of the event loop, so that a compression bomb does not
// hold the loop (and with it the throttle of every other transfer) while it
// unpacks.
constexpr qint64 decodedBytesPerTurn = 1024 * 1024;
// A file is read in pieces of this size.
constexpr qint64 filePieceBytes = 64 * 1024;
// As browsers do: more redirects than this are a loop.
constexpr int maxRedirects = 20;
// At most this much of status lines and header lines, counted over all the
// answers to one request (redirects too), as libcurl counts them. libcurl
// itself refuses one line longer than this (as "out of memory") and all of
// them at three times it (as a receive error); this limit comes first, so
// that headers too large fail with one reason however they are too large.
constexpr qint64 maxHeaderBytes = CURL_MAX_HTTP_HEADER;
// A proxy's answer that it wants a user name and password.
constexpr long proxyAuthenticationStatus = 407;

// The header lines of the text as "Name: value"; a line without a name is left out.
QList<QByteArray> headerLines(const QString &headers)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r?\n"));
    QList<QByteArray> lines;
    for (const QString &line : headers.split(lineEnd, Qt::SkipEmptyParts)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0)
            lines.append(line.left(colon).trimmed().toLatin1() + ": "
                + line.mid(colon + 1).trimmed().toLatin1());
    }
    return lines;
}

// The name of a header line, in lower case.
QByteArray nameOf(const QByteArray &line)
{
    return line.left(line.indexOf(':')).trimmed().toLower();
}

// The program's own header lines and the site's: a name the site gives
// replaces the program's line of that name.
void addSiteLines(QList<QByteArray> &lines, const QList<QByteArray> &site)
{
    QList<QByteArray> names;
    for (const QByteArray &line : site)
        names.append(nameOf(line));
    lines.removeIf([&](const QByteArray &line) { return names.contains(nameOf(line)); });
    lines.append(site);
}

// The value of a header line when it has that name (in lower case), else none.
std::optional<QByteArray> headerValue(QByteArrayView line, QByteArrayView name)
{
    if (line.size() <= name.size() || line.at(name.size()) != ':')
        return std::nullopt;
    if (line.first(name.size()).compare(name, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return line.sliced(name.size() + 1).trimmed().toByteArray();
}

// "address:port" of the peer the transfer last spoke to, "[v6]:port" for
// IPv6; empty when it connected to none.
QString remoteAddressOf(CURL *handle)
{
    char *address = nullptr;
    long port = 0;
    if (curl_easy_getinfo(handle, CURLINFO_PRIMARY_IP, &address) != CURLE_OK || !address
        || !*address)
        return {};
    curl_easy_getinfo(handle, CURLINFO_PRIMARY_PORT, &port);
    const QString host = QString::fromLatin1(address);
    return (host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]:%2") : QStringLiteral("%1:%2"))
        .arg(host)
        .arg(port);
}

QString headersTooLargeText()
{
    return QStringLiteral("The answer's headers are larger than %1 KB").arg(maxHeaderBytes / 1024);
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

Inet::Inet(TransferSession session, QObject *parent)
    : QObject(parent), m_multi(session ? std::move(session) : newTransferSession())
{
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, &Inet::onTimeout);
    m_nextTurn.setSingleShot(true);
    connect(&m_nextTurn, &QTimer::timeout, this, [this] {
        if (!m_filePath.isEmpty())
            readFile();
        else
            resumeBody();
    });
    m_notice.setSingleShot(true);
    connect(&m_notice, &QTimer::timeout, this, &Inet::reportReceiving);
}

Inet::~Inet()
{
    Cancel();
}

void Inet::setTrustedCertificate(const QString &fingerprint)
{
    m_trustedCert = canonicalFingerprint(fingerprint);
}

void Inet::setRequestTimeout(int seconds)
{
    m_timeoutSeconds = std::clamp(seconds, 0, maxTimeoutSeconds);
}

bool Inet::Execute(const QString &operation, const QByteArray &body, const QString &headers)
{
    Cancel();
    ++m_requestNumber;
    m_responseCode = 0;
    m_responseInfo.clear();
    m_responseMs.reset();
    m_httpStatus.reset();
    m_certExpiry = QDateTime();
    m_body.clear();
    m_chunkPosition = 0;
    m_receiving = false;
    m_turnDecoded = 0;
    m_contentEncoding.clear();
    m_contentType.clear();
    m_headerBytes = 0;
    m_statusLine.clear();
    m_responseHeaders.clear();
    m_remoteAddress.clear();
    m_bodyBytes = 0;
    m_filePath.clear();
    m_decoder.reset();
    m_viaProxy = false;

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
    const RequestHeaders siteHeaders = RequestHeaders::parse(m_extras.headers);
    if (siteHeaders.error) {
        fail(codeBadAddress,
            QStringLiteral("The request headers cannot be sent: ") + siteHeaders.error->message());
        return false;
    }
    if (!isFile && m_extras.useProxy && m_proxy.error()) {
        fail(codeProxyOther, *m_proxy.error());
        return false;
    }
    std::shared_ptr<const ClientCertificate> clientCertificate;
    if (!isFile && scheme == QLatin1String("https") && !m_extras.clientCert.trimmed().isEmpty()) {
        QString why;
        clientCertificate = ClientCertificate::load(
            m_extras.clientCert.trimmed(), m_extras.clientCertPassWord, why);
        if (!clientCertificate) {
            fail(codeClientCertificate, why);
            return false;
        }
    }

    m_headOnly = operation.compare(QLatin1String("HEAD"), Qt::CaseInsensitive) == 0;
    if (isFile) {
        m_filePath = url.toLocalFile();
        m_nextTurn.start(0);
    } else {
        CurlEasy::Request request;
        request.url = url.toEncoded();
        request.method = operation.toLatin1();
        request.body = body;
        request.headerLines = headerLines(headers);
        // Only the codings that are decoded here, in bounded steps.
        request.headerLines.append(
            QByteArray("Accept-Encoding: ") + ContentDecoder::acceptedEncodings);
        if (!m_extras.bearerToken.isEmpty()) {
            request.headerLines.append("Authorization: Bearer " + m_extras.bearerToken.toUtf8());
        } else if (!m_userName.isEmpty()) {
            const QByteArray credentials = (m_userName + QLatin1Char(':') + m_password).toUtf8();
            request.headerLines.append("Authorization: Basic " + credentials.toBase64());
        }
        addSiteLines(request.headerLines, siteHeaders.lines);
        request.maxRedirects = maxRedirects;
        request.trustedFingerprint = m_trustedCert;
        request.followRedirects = m_extras.followRedirects;
        request.clientCertificate = std::move(clientCertificate);
        const ProxyRoute route = m_extras.useProxy ? m_proxy.routeFor(url) : ProxyRoute{};
        m_viaProxy = !route.isDirect();
        request.proxy = route.address.toUtf8();
        request.proxyUserName = route.userName.toUtf8();
        request.proxyPassword = route.password.toUtf8();
        request.noProxy = route.noProxy.toUtf8();
        if (!m_easy)
            m_easy = std::make_unique<CurlEasy>();
        m_easy->prepare(request, &Inet::onHeader, &Inet::onBody, static_cast<CurlClient *>(this));
        if (!m_multi->add(m_easy->handle())) {
            fail(QNetworkReply::UnknownNetworkError, QStringLiteral("The request cannot start"));
            return false;
        }
        m_transferring = true;
    }
    m_executing = true;
    if (m_timeoutSeconds > 0)
        m_timeout.start(m_timeoutSeconds * 1000);
    m_started.start();
    Q_EMIT StateChanged(icRequesting);
    return true;
}

void Inet::stopTransfer()
{
    m_timeout.stop();
    m_nextTurn.stop();
    m_notice.stop();
    if (m_transferring) {
        m_transferring = false;
        m_multi->remove(m_easy->handle());
    }
}

void Inet::Cancel()
{
    stopTransfer();
    m_executing = false;
    m_openUrlDone = nullptr;
    m_decoder.reset();
    m_filePath.clear();
}

QString Inet::GetChunk(int size)
{
    QString piece = m_body.mid(m_chunkPosition, size);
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

size_t Inet::onHeader(char *data, size_t size, size_t count, void *self)
{
    auto &inet = *static_cast<Inet *>(static_cast<CurlClient *>(self));
    inet.m_headerBytes += qint64(size * count);
    if (inet.m_headerBytes > maxHeaderBytes)
        return 0; // refused: libcurl ends the transfer
    const QByteArrayView line = QByteArrayView(data, qsizetype(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        // The headers that count are those of the answer whose body comes: a
        // redirect followed before it has none.
        inet.m_contentEncoding.clear();
        inet.m_contentType.clear();
        inet.m_statusLine = line.toByteArray();
        inet.m_responseHeaders.clear();
        return size * count;
    }
    if (line.isEmpty()) {
        // Of the answer's own connection: after a redirect from https to http, none.
        inet.m_certExpiry = inet.m_easy->peerCertificateExpiry();
        if (!inet.m_receiving && !inet.m_notice.isActive())
            inet.m_notice.start(0);
        return size * count;
    }
    // Kept as received (within the limit above), for a failed check's evidence.
    inet.m_responseHeaders.append(data, qsizetype(size * count));
    if (auto coding = headerValue(line, "content-encoding"))
        inet.m_contentEncoding = *coding;
    else if (auto type = headerValue(line, "content-type"))
        inet.m_contentType = *type;
    return size * count;
}

size_t Inet::onBody(char *data, size_t size, size_t count, void *self)
{
    auto &inet = *static_cast<Inet *>(static_cast<CurlClient *>(self));
    const size_t bytes = size * count;
    if (!inet.m_decoder) {
        curl_off_t length = -1;
        curl_easy_getinfo(inet.m_easy->handle(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        inet.m_decoder = std::make_unique<ContentDecoder>(inet.m_contentEncoding, length);
        if (inet.m_decoder->fault() != ContentDecoder::Fault::None)
            return 0; // refused: libcurl ends the transfer
    }
    if (inet.m_decoder->isCompressed() && inet.m_turnDecoded >= decodedBytesPerTurn) {
        if (!inet.m_nextTurn.isActive())
            inet.m_nextTurn.start(0);
        return CURL_WRITEFUNC_PAUSE; // libcurl hands the same bytes over again
    }
    const qint64 before = inet.m_decoder->size();
    if (!inet.m_decoder->feed(QByteArray(data, qsizetype(bytes))))
        return 0;
    inet.m_turnDecoded += inet.m_decoder->size() - before;
    return bytes;
}

void Inet::resumeBody()
{
    if (!m_transferring)
        return;
    m_turnDecoded = 0;
    // libcurl hands the held bytes over again before it answers; when they
    // are refused (the page grew too large), the transfer ends here, as
    // libcurl reports it no further.
    const CURLcode resumed = curl_easy_pause(m_easy->handle(), CURLPAUSE_CONT);
    if (resumed != CURLE_OK) {
        stopTransfer();
        transferEnded(resumed);
    }
}

void Inet::reportReceiving()
{
    if (m_receiving)
        return;
    m_receiving = true;
    Q_EMIT StateChanged(icReceivingResponse);
}

void Inet::transferEnded(int result)
{
    m_transferring = false;
    stopTransfer();
    long status = 0;
    curl_easy_getinfo(m_easy->handle(), CURLINFO_RESPONSE_CODE, &status);
    if (status > 0)
        m_httpStatus = static_cast<int>(status);
    m_remoteAddress = remoteAddressOf(m_easy->handle());
    if (status > 0 && !m_receiving) {
        const QPointer<Inet> self(this);
        reportReceiving();
        if (!self || !m_executing)
            return;
    }
    if (result == CURLE_OK && !(m_viaProxy && status == proxyAuthenticationStatus)) {
        m_responseMs = m_started.elapsed();
        completeBody();
        return;
    }
    long connectStatus = 0;
    curl_easy_getinfo(m_easy->handle(), CURLINFO_HTTP_CONNECTCODE, &connectStatus);
    long proxyError = 0;
    curl_easy_getinfo(m_easy->handle(), CURLINFO_PROXY_ERROR, &proxyError);
    std::optional<TransferFailure> throughProxy;
    if (m_viaProxy)
        throughProxy = proxyFailure(
            result, result == CURLE_OK ? status : connectStatus, proxyError, m_easy->failureDetail(result));
    if (throughProxy) {
        fail(throughProxy->code, throughProxy->text);
        m_decoder.reset();
    } else if (result == CURLE_WRITE_ERROR && m_decoder
        && m_decoder->fault() != ContentDecoder::Fault::None) {
        failOnBody();
    } else if (headersTooLarge(result)) {
        fail(codeHeadersTooLarge, headersTooLargeText());
        m_decoder.reset();
    } else {
        long osError = 0;
        curl_easy_getinfo(m_easy->handle(), CURLINFO_OS_ERRNO, &osError);
        const TransferFailure failure
            = transferFailure(result, status, osError, m_easy->failureDetail(result));
        const QString refused = m_easy->refusedFingerprint();
        fail(failure.code, refused.isEmpty() ? failure.text : untrustedText(failure.text, refused));
        m_decoder.reset();
    }
    // A failed transfer has no measures of a whole answer.
    if (status == 0)
        m_certExpiry = QDateTime();
    reportError();
}

bool Inet::headersTooLarge(int result) const
{
    if (m_headerBytes > maxHeaderBytes)
        return true;
    // libcurl runs out of room for a header line only once the request has
    // gone and before the body comes; nothing else of it is that large then.
    long requestBytes = 0;
    curl_easy_getinfo(m_easy->handle(), CURLINFO_REQUEST_SIZE, &requestBytes);
    return result == CURLE_OUT_OF_MEMORY && requestBytes > 0 && !m_decoder;
}

void Inet::readFile()
{
    QFile file(m_filePath);
    m_decoder = std::make_unique<ContentDecoder>(QByteArray());
    bool read = file.open(QIODevice::ReadOnly);
    while (read && !file.atEnd()) {
        const QByteArray piece = file.read(filePieceBytes);
        if (piece.isEmpty() || !m_decoder->feed(piece))
            break;
    }
    stopTransfer();
    // A page too large is the decoder's to report, on completion.
    read = read
        && (file.error() == QFileDevice::NoError
            || m_decoder->fault() != ContentDecoder::Fault::None);
    if (!read) {
        fail(file.isOpen() ? QNetworkReply::ContentAccessDenied
                           : QNetworkReply::ContentNotFoundError,
            QStringLiteral("%1 cannot be read: %2").arg(m_filePath, file.errorString()));
        m_decoder.reset();
        reportError();
        return;
    }
    m_responseMs = m_started.elapsed();
    completeBody();
}

void Inet::failOnBody()
{
    const bool tooLarge = m_decoder->fault() == ContentDecoder::Fault::TooLarge;
    fail(tooLarge ? codePageTooLarge : codeBadBody, m_decoder->faultText());
    m_decoder.reset();
}

void Inet::reportError()
{
    auto done = std::exchange(m_openUrlDone, nullptr);
    m_executing = false;
    m_responseMs.reset();
    // A handler may destroy this control; nothing of it is touched afterwards.
    const QPointer<Inet> self(this);
    Q_EMIT StateChanged(icError);
    if (self && done)
        done({}, false);
}

void Inet::onTimeout()
{
    if (!m_executing)
        return;
    if (m_transferring)
        m_remoteAddress = remoteAddressOf(m_easy->handle());
    stopTransfer();
    m_decoder.reset();
    m_filePath.clear();
    fail(QNetworkReply::TimeoutError, timeoutText(m_timeoutSeconds));
    m_certExpiry = QDateTime();
    reportError();
}

void Inet::fail(int code, const QString &text)
{
    m_responseCode = code;
    m_responseInfo = text;
}

void Inet::completeBody()
{
    m_filePath.clear();
    if (!m_decoder)
        m_decoder = std::make_unique<ContentDecoder>(m_contentEncoding);
    if (!m_decoder->finish()) {
        m_responseMs.reset();
        failOnBody();
        reportError();
        return;
    }

    auto done = std::exchange(m_openUrlDone, nullptr);
    const QByteArray bytes = m_decoder->takeBody();
    m_bodyBytes = bytes.size();
    m_decoder.reset();
    m_body = bodyText(bytes, m_contentType);
    m_chunkPosition = 0;
    const std::optional<qint64> responseMs = std::exchange(m_responseMs, std::nullopt);
    // "Response received" comes while the request still counts as executing,
    // "completed" once it no longer does.
    const QPointer<Inet> self(this);
    const quint64 request = m_requestNumber;
    Q_EMIT StateChanged(icResponseReceived);
    if (!self || !m_executing || m_requestNumber != request)
        return;
    m_executing = false;
    m_responseMs = responseMs;
    Q_EMIT StateChanged(icResponseCompleted);
    if (self && done)
        done(bytes, true);
}

} // namespace sentrel
