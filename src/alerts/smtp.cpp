#include "alerts/smtp.h"

#include "base/clock.h"

#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>

namespace sentrel {

namespace {

// Addresses and the subject travel in command and header lines: a line break
// in them would start a new command or header, so it never gets through.
QString singleLine(const QString &text)
{
    QString line = text;
    line.remove(QLatin1Char('\r'));
    line.remove(QLatin1Char('\n'));
    return line;
}

// The body with CR LF line ends, and a second "." before any line that begins
// with ".", so that no body line can end the message early.
QString transparentBody(const QString &body)
{
    QString text = body;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.startsWith(QLatin1Char('.')))
            line.prepend(QLatin1Char('.'));
    }
    return lines.join(QStringLiteral("\r\n"));
}

// Each step of the conversation, in the order of smtp::Step: its name in a
// failure text and the reply codes that mean it went.
struct StepRule
{
    const char *name;
    qint16 success;
    qint16 alsoSuccess;
};
constexpr StepRule stepRules[] = {
    // Connecting awaits the connection, not a reply.
    {"connecting to", 0, 0},
    {"greeting", 220, 220},
    {"HELO", 250, 250},
    {"MAIL FROM", 250, 250},
    {"RCPT TO", 250, 251},
    {"DATA", 354, 354},
    {"message", 250, 250},
    {"QUIT", 221, 221},
};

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
    static const QRegularExpression bracketed(QStringLiteral("^\\[([^\\]]+)\\](?::(\\d{1,5}))?$"));
    static const QRegularExpression hostPort(QStringLiteral("^([^:]+):(\\d{1,5})$"));
    MailServer server{text, defaultPort};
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
        noteFailure((m_step == Step::Connecting ? QStringLiteral("no connection within ")
                                                : QStringLiteral("no reply within "))
            + durationText(m_waitMs));
        end(false);
    });
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        noteFailure(QStringLiteral("the conversation took longer than ")
            + durationText(qint64(m_waitMs) * deadlineFactor));
        end(false);
    });
    m_socket.setReadBufferSize(readBufferBytes);
    connect(&m_socket, &QTcpSocket::connected, this, &smtp::onConnected);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &smtp::onSocketError);
    connect(&m_socket, &QTcpSocket::readyRead, this, &smtp::dataArrival);
}

smtp::~smtp()
{
    m_done = nullptr;
    m_socket.abort();
}

void smtp::setWaitSeconds(int seconds)
{
    m_waitMs = std::clamp(seconds, minimumWaitSeconds, maximumWaitSeconds) * 1000;
}

void smtp::setWaitMilliseconds(int milliseconds)
{
    m_waitMs = std::clamp(milliseconds, 1, maximumWaitSeconds * 1000);
}

QByteArray smtp::buildMessage(
    const QString &mTo, const QString &mFrom, const QString &mSubject, const QString &mMsg) const
{
    const QString crlf = QStringLiteral("\r\n");
    const QString date = m_clock.nowUtc().toLocalTime().toString(Qt::RFC2822Date);
    const QString message = QStringLiteral("Subject:") + singleLine(mSubject) + crlf
        + QStringLiteral("TO:<") + singleLine(mTo) + QStringLiteral(">") + crlf
        + QStringLiteral("From: <") + singleLine(mFrom) + QStringLiteral(">") + crlf
        + QStringLiteral("Date: ") + date + crlf + QStringLiteral("sApplication: Sentrel") + crlf
        + QStringLiteral("Website: ") + singleLine(m_homePageUrl) + crlf + crlf
        + transparentBody(mMsg) + crlf + crlf + QStringLiteral(".") + crlf;
    return message.toUtf8();
}

void smtp::sendEmail(const QString &smtpServer, const QString &mTo, const QString &mFrom,
    const QString &mSubject, const QString &mMsg, qint16 &port, std::function<void(bool)> done)
{
    m_result = true;
    m_failure.clear();
    if (port == 0)
        port = 25;
    const MailServer server = parseMailServer(smtpServer, static_cast<quint16>(port));
    m_server = server.host + QLatin1Char(':') + QString::number(server.port);

    // One entry for each step after the greeting, in the order of Step.
    m_commands = {
        "HELO " + singleLine(m_localHostName).toUtf8() + "\r\n",
        "MAIL FROM:<" + singleLine(mFrom).toUtf8() + ">\r\n",
        "RCPT TO:<" + singleLine(mTo).toUtf8() + ">\r\n",
        "DATA\r\n",
        buildMessage(mTo, mFrom, mSubject, mMsg),
        "QUIT\r\n",
    };
    m_reader.clear();
    m_done = std::move(done);
    m_step = Step::Connecting;

    m_socket.abort();
    m_socket.connectToHost(server.host, server.port);
    wWaiting = true;
    m_wait.start(m_waitMs);
    m_deadline.start(m_waitMs * deadlineFactor);
}

void smtp::onConnected()
{
    m_step = Step::Greeting;
    m_wait.start(m_waitMs);
}

void smtp::onSocketError()
{
    // Refused, unresolved, reset or closed before the conversation ended.
    if (m_step == Step::Done)
        return;
    noteFailure(m_socket.errorString());
    end(false);
}

void smtp::dataArrival()
{
    char piece[4096];
    while (m_step != Step::Done && m_socket.bytesAvailable() > 0) {
        const qint64 size = m_socket.read(piece, sizeof piece);
        if (size <= 0)
            break;
        QByteArrayView rest(piece, size);
        while (!rest.isEmpty() && m_step != Step::Done) {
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
    winsockData = m_reader.lastLine();
    winsockResponseCode = m_reader.code();
    wWaiting = false;
    const QPointer<smtp> self(this);
    Q_EMIT replyReceived(stepName(), winsockData);
    if (!self || m_step == Step::Done)
        return;
    const StepRule &rule = stepRules[static_cast<int>(m_step)];
    if (winsockResponseCode != rule.success && winsockResponseCode != rule.alsoSuccess)
        noteFailure(winsockData);
    if (m_step == Step::Quit) {
        end(m_result);
        return;
    }
    // A server that refused DATA reads what comes next as commands: the
    // message must not follow, QUIT does.
    const bool dataRefused = m_step == Step::Data && winsockResponseCode != rule.success;
    m_step = dataRefused ? Step::Quit : static_cast<Step>(static_cast<int>(m_step) + 1);
    sendCommand(m_commands.at(static_cast<int>(m_step) - static_cast<int>(Step::Helo)));
}

void smtp::sendCommand(const QByteArray &text)
{
    wWaiting = true;
    m_socket.write(text);
    m_wait.start(m_waitMs);
}

QString smtp::stepName() const
{
    static_assert(std::size(stepRules) == static_cast<size_t>(Step::Done));
    if (m_step == Step::Done)
        return {};
    const QString name = QString::fromLatin1(stepRules[static_cast<int>(m_step)].name);
    return m_step == Step::Connecting ? name + QLatin1Char(' ') + m_server : name;
}

void smtp::noteFailure(const QString &reason)
{
    // The first failure is the cause; the conversation may go on after it.
    m_result = false;
    if (m_failure.isEmpty())
        m_failure = stepName() + QStringLiteral(": ") + reason;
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
        done(result);
}

} // namespace sentrel
