#include "alerts/smtp.h"

#include "base/clock.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace sentrel {

namespace {

// Whole seconds are written as such, anything else in milliseconds: 1000 gives "1 second", 1500
// gives "1500 ms".
QString durationText(qint64 milliseconds)
{
    if (milliseconds % 1000 != 0)
        return QStringLiteral("%1 ms").arg(milliseconds);
    const qint64 seconds = milliseconds / 1000;
    return seconds == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(seconds);
}

} // namespace

MailServer parseMailServer(const QString &setting, quint16 defaultPort)
{
    const QString text = setting.trimmed();
    // "[::1]:587" gives the host ::1 and port 587. A bare "::1" matches neither pattern and stays
    // whole as the host, with the default port.
    static const QRegularExpression bracketed(QStringLiteral("^\\[([^\\]]+)\\](?::(\\d{1,5}))?$"));
    static const QRegularExpression hostPort(QStringLiteral("^([^:]+):(\\d{1,5})$"));
    MailServer server{text, defaultPort};
    // Five digits can't overflow the uint, but can exceed a port: "mail:70000" keeps the host mail
    // and takes the default port, as does a port of 0.
    auto portOf = [defaultPort](const QString &digits) {
        const uint value = digits.toUInt();
        return value > 0 && value <= 65535 ? static_cast<quint16>(value) : defaultPort;
    };
    if (const auto match = bracketed.match(text); match.hasMatch()) {
        server.host = match.captured(1);
        if (match.hasCaptured(2))
            server.port = portOf(match.captured(2));
    } else if (const auto match = hostPort.match(text); match.hasMatch()) {
        server.host = match.captured(1);
        server.port = portOf(match.captured(2));
    }
    return server;
}

smtp::smtp(const Clock &clock, QObject *parent) : QObject(parent), m_clock(clock)
{
    m_wait.setSingleShot(true);
    m_deadline.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, [this] {
        const QString wait = durationText(m_waitMs);
        switch (m_step) {
        case Step::Connecting:
            noteFailure(QStringLiteral("no connection within ") + wait);
            break;
        case Step::Handshake:
            noteFailure(QStringLiteral("no TLS within ") + wait);
            break;
        case Step::Greeting:
            // Connected, yet silent: most often a port that speaks TLS first.
            noteFailure(QStringLiteral("connected to %1, but the server sent no greeting within "
                                       "%2: check the server and its port%3")
                            .arg(m_server, wait,
                                m_account.security == MailSecurity::Tls
                                    ? QString()
                                    : QStringLiteral(" (a server on port 465 wants TLS)")));
            break;
        default:
            noteFailure(QStringLiteral("no reply within ") + wait);
        }
        end(false);
    });
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        noteFailure(QStringLiteral("the conversation took longer than ")
            + durationText(qint64(m_waitMs) * stepCount()));
        end(false);
    });
    m_socket.setReadBufferSize(readBufferBytes);
    connect(&m_socket, &QSslSocket::connected, this, &smtp::onConnected);
    connect(&m_socket, &QSslSocket::encrypted, this, &smtp::onEncrypted);
    connect(&m_socket, &QSslSocket::sslErrors, this, &smtp::onSslErrors);
    connect(&m_socket, &QSslSocket::errorOccurred, this, &smtp::onSocketError);
    connect(&m_socket, &QSslSocket::readyRead, this, &smtp::dataArrival);
}

smtp::~smtp()
{
    // Cleared before the abort, so that a socket signal leading to end can't call back during
    // destruction.
    m_done = nullptr;
    m_socket.abort();
}

void smtp::setWaitSeconds(int seconds)
{
    // The upper limit gives 86,400,000 ms, and three times that for the deadline, 259,200,000,
    // still fits an int.
    m_waitMs = std::clamp(seconds, minimumWaitSeconds, maximumWaitSeconds) * 1000;
}

void smtp::setWaitMilliseconds(int milliseconds)
{
    m_waitMs = std::clamp(milliseconds, 1, maximumWaitSeconds * 1000);
}

void smtp::sendEmail(const QString &smtpServer, const QString &mTo, const QString &mFrom,
    const QString &mSubject, const QString &mMsg, qint16 &port, std::function<void(bool)> done)
{
    m_result = true;
    m_failure.clear();
    m_refusedItself = false;
    m_delivered = false;
    m_untrusted = QSslCertificate();
    m_offer = {};
    m_eightBit = false;
    if (port == 0)
        port = static_cast<qint16>(m_account.defaultPort());
    const MailServer server = parseMailServer(smtpServer, static_cast<quint16>(port));
    m_server = server.host + QLatin1Char(':') + QString::number(server.port);
    m_to = mTo;
    m_from = mFrom;
    m_subject = mSubject;
    m_body = mMsg;
    // With security the MIME message is made once the server's offer is known.
    m_message = secure() ? QByteArray() : buildMessage(mTo, mFrom, mSubject, mMsg);
    m_reader.clear();
    m_done = std::move(done);

    // The waits start first: a socket may report its error at once.
    static_assert(
        qint64(maximumWaitSeconds) * 1000 * maximumSteps <= std::numeric_limits<int>::max());
    m_deadline.start(m_waitMs * stepCount());
    beginStep(Step::Connecting);
    m_socket.abort();
    if (m_account.security == MailSecurity::Tls)
        m_socket.connectToHostEncrypted(server.host, server.port);
    else
        m_socket.connectToHost(server.host, server.port);
    wWaiting = true;
}

int smtp::stepCount() const
{
    // The connection, the greeting, HELO or EHLO, MAIL FROM, RCPT TO, DATA,
    // the message and QUIT; with TLS its handshake; with STARTTLS that, the
    // STARTTLS command and EHLO again; a login takes up to three replies.
    const int plain = 8;
    const int login = m_account.userName.isEmpty() ? 0 : 3;
    switch (m_account.security) {
    case MailSecurity::None:
        return plain;
    case MailSecurity::Tls:
        return plain + 1 + login;
    case MailSecurity::StartTls:
        return plain + 3 + login;
    }
    return maximumSteps;
}

void smtp::beginStep(Step step)
{
    m_step = step;
    m_wait.start(m_waitMs);
    Q_EMIT stepStarted(stepName());
}

void smtp::onConnected()
{
    // With TLS from the first byte, the greeting comes once the handshake is done.
    beginStep(m_account.security == MailSecurity::Tls ? Step::Handshake : Step::Greeting);
}

void smtp::onEncrypted()
{
    if (m_step != Step::Handshake)
        return;
    // TLS from the first byte: the greeting; after STARTTLS: EHLO again.
    if (m_account.security == MailSecurity::Tls) {
        beginStep(Step::Greeting);
        return;
    }
    sendStep(Step::Ehlo);
}

void smtp::onSslErrors(const QList<QSslError> &errors)
{
    QSslCertificate certificate = m_socket.peerCertificate();
    if (certificate.isNull() && !errors.isEmpty())
        certificate = errors.first().certificate();
    // A match sets aside all errors reported here, a wrong host name or an expired date included.
    // ignoreSslErrors must be called within this slot, before the handshake goes on, so the
    // decision can't be put off.
    if (fingerprintMatches(certificate, m_account.trustedCertificate)) {
        m_socket.ignoreSslErrors();
        return;
    }
    // Without ignoreSslErrors the handshake fails and the socket reports it.
    m_untrusted = certificate;
    // The socket error that follows also reaches noteFailure, which leaves this more precise
    // reason in place.
    refuse(stepName(),
        QStringLiteral("the server's certificate is not trusted (%1); its SHA-256 fingerprint is "
                       "%2, its subject %3")
            .arg(errors.isEmpty() ? QStringLiteral("unverified") : errors.first().errorString(),
                certificateFingerprint(certificate), certificateSubject(certificate)));
}

void smtp::onSocketError()
{
    // Refused, unresolved, reset, a failed handshake or closed before the
    // conversation ended.
    if (m_step == Step::Done)
        return;
    noteFailure(m_socket.errorString());
    end(false);
}

void smtp::dataArrival()
{
    char piece[4096];
    // Asked again after every reply, because replyComplete can move the step to Handshake, where
    // the bytes belong to TLS, or to Done.
    const auto reading = [this] { return m_step != Step::Done && m_step != Step::Handshake; };
    while (reading() && m_socket.bytesAvailable() > 0) {
        const qint64 size = m_socket.read(piece, sizeof piece);
        if (size <= 0)
            break;
        QByteArrayView rest(piece, size);
        // What follows the reply to STARTTLS in the clear is dropped unread.
        while (!rest.isEmpty() && reading()) {
            // One read may hold several replies or part of one; used tells how much the reader
            // took, and the remainder goes round again.
            qsizetype used = 0;
            const SmtpReplyReader::Status status = m_reader.feed(rest, &used);
            rest = rest.sliced(used);
            if (status == SmtpReplyReader::Status::Flood) {
                noteFailure(QStringLiteral("the reply exceeds %1 bytes a line or %2 lines")
                                .arg(SmtpReplyReader::maxLineBytes)
                                .arg(SmtpReplyReader::maxLines));
                end(false);
                return;
            }
            if (status == SmtpReplyReader::Status::Complete)
                replyComplete();
        }
    }
}

void smtp::replyComplete()
{
    // The reply exactly as it came; what is shown of it is printable and
    // shows no password.
    winsockData = QString::fromUtf8(m_reader.raw());
    winsockResponseCode = m_reader.code();
    wWaiting = false;
    const QString shown = withoutSecrets(m_reader.lastLine());
    const QPointer<smtp> self(this);
    Q_EMIT replyReceived(stepName(), shown);
    if (!self || m_step == Step::Done)
        return;
    const bool accepted = acceptedBy(winsockResponseCode);
    if (!accepted)
        noteFailure(withAdvice(shown, winsockResponseCode));
    else if (m_step == Step::Message && m_result)
        m_delivered = true;
    if (m_step == Step::Quit) {
        end(m_result);
        return;
    }
    const Step next = nextStep(accepted);
    if (next == Step::Handshake)
        startTls();
    else
        sendStep(next);
}

void smtp::startTls()
{
    m_reader.clear();
    m_socket.readAll(); // nothing said before TLS counts after it
    beginStep(Step::Handshake);
    m_socket.startClientEncryption();
}

void smtp::sendStep(Step step)
{
    wWaiting = true;
    beginStep(step);
    m_socket.write(command(step));
}

void smtp::noteFailure(const QString &reason)
{
    // Once the server took the message the mail is sent: what becomes of
    // QUIT is no failure of it.
    if (m_delivered)
        return;
    // The first failure is the cause; the conversation may go on after it.
    m_result = false;
    if (m_failure.isEmpty())
        m_failure = stepName() + QStringLiteral(": ") + reason;
}

void smtp::refuse(const QString &step, const QString &reason)
{
    m_result = false;
    // An earlier failure remains the cause, and refusedItself then stays false.
    if (!m_failure.isEmpty())
        return;
    m_refusedItself = true;
    m_failure = step + QStringLiteral(": ") + reason;
}

void smtp::end(bool result)
{
    if (m_step == Step::Done)
        return;
    m_stepName = stepName();
    m_step = Step::Done;
    m_wait.stop();
    m_deadline.stop();
    // What was just written (QUIT) goes out before the socket closes.
    m_socket.flush();
    m_socket.disconnectFromHost();
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.abort();
    auto done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(result || m_delivered);
}

} // namespace sentrel
