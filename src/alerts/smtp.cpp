#include "alerts/smtp.h"

#include "store/clock.h"

#include <QRegularExpression>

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

// A reply is complete with its final line: one whose code is not followed by "-".
bool isCompleteReply(const QByteArray &buffer)
{
    if (!buffer.endsWith('\n'))
        return false;
    const QList<QByteArray> lines = buffer.trimmed().split('\n');
    const QByteArray last = lines.last().trimmed();
    return !(last.size() >= 4 && last.at(3) == '-');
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
    connect(&m_wait, &QTimer::timeout, this, [this] { end(false); });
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
    m_waitSeconds = qMax(seconds, minimumWaitSeconds);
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
    if (port == 0)
        port = 25;
    const MailServer server = parseMailServer(smtpServer, static_cast<quint16>(port));

    m_commands = {
        "HELO " + singleLine(m_localHostName).toUtf8() + "\r\n",
        "MAIL FROM:<" + singleLine(mFrom).toUtf8() + ">\r\n",
        "RCPT TO:<" + singleLine(mTo).toUtf8() + ">\r\n",
        "DATA\r\n",
        buildMessage(mTo, mFrom, mSubject, mMsg),
        "QUIT\r\n",
    };
    m_steps = {QStringLiteral("HELO"), QStringLiteral("MAIL FROM"), QStringLiteral("RCPT TO"),
        QStringLiteral("DATA"), QStringLiteral("message"), QStringLiteral("QUIT")};
    m_nextCommand = -1;
    m_buffer.clear();
    m_done = std::move(done);
    m_active = true;

    m_socket.abort();
    m_socket.connectToHost(server.host, server.port);
    wWaiting = true;
    m_wait.start(m_waitSeconds * 1000);
}

void smtp::onConnected()
{
    // The greeting is awaited next; its code is not examined.
    m_wait.start(m_waitSeconds * 1000);
}

void smtp::onSocketError()
{
    // Refused, unresolved, reset or closed before the conversation ended.
    if (m_active)
        end(false);
}

void smtp::dataArrival()
{
    m_buffer += m_socket.readAll();
    if (!isCompleteReply(m_buffer))
        return;
    winsockData = QString::fromUtf8(m_buffer);
    m_buffer.clear();
    // The code is the first word of the reply's last line (the only line of
    // most replies); a first word that is not a number counts as 0.
    const QString last = winsockData.trimmed().split(QLatin1Char('\n')).last().trimmed();
    bool numeric = false;
    const int code = last.section(QLatin1Char(' '), 0, 0).toInt(&numeric);
    winsockResponseCode = numeric ? static_cast<qint16>(code) : qint16(0);
    wWaiting = false;
    replyComplete();
}

QString smtp::currentStep() const
{
    if (m_nextCommand < 0 || m_steps.isEmpty())
        return QStringLiteral("greeting");
    return m_steps.at(qMin<qsizetype>(m_nextCommand, m_steps.size() - 1));
}

void smtp::replyComplete()
{
    if (!m_active)
        return;
    Q_EMIT replyReceived(currentStep(), winsockData);
    if (m_nextCommand >= 0 && winsockResponseCode >= 500)
        m_result = false;
    ++m_nextCommand;
    if (m_nextCommand >= m_commands.size()) {
        end(m_result);
        return;
    }
    sendCommand(m_commands.at(m_nextCommand));
}

void smtp::sendCommand(const QByteArray &text)
{
    wWaiting = true;
    m_socket.write(text);
    m_wait.start(m_waitSeconds * 1000);
}

void smtp::end(bool result)
{
    if (!m_active)
        return;
    m_active = false;
    m_wait.stop();
    m_socket.disconnectFromHost();
    if (m_socket.state() != QAbstractSocket::UnconnectedState)
        m_socket.abort();
    auto done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(result);
}

} // namespace sentrel
