// The mailer's steps: their names and success codes, what each sends, and
// which comes next.
#include "alerts/mime_message.h"
#include "alerts/smtp.h"
#include "base/clock.h"

#include <QRegularExpression>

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
    // Connecting and Handshake await the connection, not a reply.
    {"connecting to", 0, 0},
    {"greeting", 220, 220},
    {"HELO", 250, 250},
    {"STARTTLS", 220, 220},
    {"TLS with", 0, 0},
    {"EHLO", 250, 250},
    {"AUTH", 235, 235},
    {"AUTH", 334, 334},
    {"AUTH", 334, 334},
    {"AUTH", 235, 235},
    {"MAIL FROM", 250, 250},
    {"RCPT TO", 250, 251},
    {"DATA", 354, 354},
    {"message", 250, 250},
    {"QUIT", 221, 221},
};

// What to try when STARTTLS cannot be had.
const QString startTlsAdvice = QStringLiteral("choose None or TLS");

QByteArray base64(const QString &text)
{
    return text.toUtf8().toBase64();
}

// The initial response of AUTH PLAIN: no authorization identity, the user
// name and the password.
QByteArray plainCredentials(const MailAccount &account)
{
    return base64(QChar(0) + account.userName + QChar(0) + account.password);
}

// EHLO names the client by a domain: the machine's name when it is one.
QByteArray ehloName(const QString &localHostName)
{
    static const QRegularExpression domain(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$"));
    return domain.match(localHostName).hasMatch() ? localHostName.toLatin1() : "localhost";
}

} // namespace

QByteArray smtp::buildMessage(
    const QString &mTo, const QString &mFrom, const QString &mSubject, const QString &mMsg) const
{
    const QString crlf = QStringLiteral("\r\n");
    const QString date = m_clock.nowUtc().toLocalTime().toString(Qt::RFC2822Date);
    // A text beyond ASCII says what it is, so that mail readers show it as written.
    const bool ascii = isAscii(mSubject.toUtf8()) && isAscii(mMsg.toUtf8());
    const QString subject = ascii ? singleLine(mSubject)
                                  : QString::fromLatin1(encodedHeaderText(singleLine(mSubject)));
    const QString headers = QStringLiteral("Subject:") + subject + crlf + QStringLiteral("TO:<")
        + singleLine(mTo) + QStringLiteral(">") + crlf + QStringLiteral("From: <")
        + singleLine(mFrom) + QStringLiteral(">") + crlf + QStringLiteral("Date: ") + date + crlf
        + QStringLiteral("sApplication: Sentrel") + crlf + QStringLiteral("Website: ")
        + singleLine(m_homePageUrl) + crlf;
    if (ascii) {
        return (headers + crlf + transparentBody(mMsg) + crlf + crlf + QStringLiteral(".") + crlf)
            .toUtf8();
    }
    // The plain conversation learns nothing of 8BITMIME: quoted-printable.
    const MimeBody body = MimeBody::encode(mMsg, false);
    return headers.toUtf8() + mimeContentHeaders(body) + "\r\n" + transparentLines(body.lines)
        + "\r\n.\r\n";
}

QString smtp::withoutSecrets(QString reply) const
{
    // A server may echo a command it did not take: the password, in any form
    // AUTH sends it, never reaches a failure text or a status line.
    const QString &password = m_account.password;
    if (password.isEmpty())
        return reply;
    const QString hidden = QStringLiteral("[hidden]");
    for (const QByteArray &form : {plainCredentials(m_account), base64(password)})
        reply.replace(QString::fromLatin1(form), hidden);
    return reply.replace(password, hidden);
}

bool smtp::acceptedBy(qint16 code) const
{
    const StepRule &rule = stepRules[static_cast<int>(m_step)];
    return code == rule.success || code == rule.alsoSuccess;
}

QString smtp::withAdvice(const QString &reply, qint16 code) const
{
    constexpr qint16 credentialsInvalid = 535;
    if (m_step == Step::StartTls)
        return reply + QStringLiteral(": ") + startTlsAdvice;
    const bool login = m_step >= Step::AuthPlain && m_step <= Step::AuthPassword;
    if (login && code == credentialsInvalid)
        return reply + QStringLiteral(": check the user name and password");
    return reply;
}

smtp::Step smtp::nextStep(bool accepted)
{
    // A step before the mail that did not go ends it: a server that refused
    // the greeting or HELO takes nothing but QUIT, and nothing may go on
    // without the TLS or the login it asked for.
    if (!accepted && m_step < Step::MailFrom)
        return Step::Quit;
    switch (m_step) {
    case Step::Helo:
        if (!secure())
            return afterHello();
        m_offer = MailServerOffer::fromEhloReply(m_reader.lines());
        if (m_account.security != MailSecurity::StartTls)
            return afterHello();
        if (!m_offer.startTls) {
            refuse(QStringLiteral("STARTTLS"),
                QStringLiteral("the server does not offer STARTTLS, and the mail is not sent "
                               "without TLS: ")
                    + startTlsAdvice);
            return Step::Quit;
        }
        return Step::StartTls;
    case Step::StartTls:
        return Step::Handshake;
    case Step::Ehlo:
        m_offer = MailServerOffer::fromEhloReply(m_reader.lines());
        return afterHello();
    case Step::AuthPlain:
    case Step::AuthPassword:
        return Step::MailFrom;
    case Step::Data:
        // A server that refused DATA reads what comes next as commands: the
        // message must not follow, QUIT does.
        return accepted ? Step::Message : Step::Quit;
    default:
        return static_cast<Step>(static_cast<int>(m_step) + 1);
    }
}

smtp::Step smtp::afterHello()
{
    if (m_account.userName.isEmpty())
        return Step::MailFrom;
    if (!m_socket.isEncrypted()) {
        refuse(QStringLiteral("AUTH"),
            QStringLiteral("the password is never sent without TLS: choose STARTTLS or TLS"));
        return Step::Quit;
    }
    if (m_offer.authPlain)
        return Step::AuthPlain;
    return m_offer.authLogin ? Step::AuthLogin : Step::MailFrom;
}

QByteArray smtp::command(Step step)
{
    const QByteArray crlf = "\r\n";
    switch (step) {
    case Step::Helo:
        if (secure())
            return "EHLO " + ehloName(m_localHostName) + crlf;
        return "HELO " + singleLine(m_localHostName).toUtf8() + crlf;
    case Step::StartTls:
        return "STARTTLS" + crlf;
    case Step::Ehlo:
        return "EHLO " + ehloName(m_localHostName) + crlf;
    case Step::AuthPlain:
        return "AUTH PLAIN " + plainCredentials(m_account) + crlf;
    case Step::AuthLogin:
        return "AUTH LOGIN" + crlf;
    case Step::AuthUser:
        return base64(m_account.userName) + crlf;
    case Step::AuthPassword:
        return base64(m_account.password) + crlf;
    case Step::MailFrom:
        // The server's offer is known now: it decides how the body travels,
        // which MAIL FROM announces.
        if (secure()) {
            const MimeBody body = MimeBody::encode(m_body, m_offer.eightBitMime);
            m_eightBit = body.transferEncoding == "8bit";
            m_message = mimeMessage(
                {m_from, m_to, m_subject, m_body, m_clock.nowUtc().toLocalTime(), m_localHostName},
                body);
        }
        return "MAIL FROM:<" + singleLine(m_from).toUtf8() + ">"
            + (m_eightBit ? " BODY=8BITMIME" : "") + crlf;
    case Step::RcptTo:
        return "RCPT TO:<" + singleLine(m_to).toUtf8() + ">" + crlf;
    case Step::Data:
        return "DATA" + crlf;
    case Step::Message:
        return m_message;
    case Step::Quit:
        return "QUIT" + crlf;
    default:
        return {};
    }
}

QString smtp::stepName() const
{
    static_assert(std::size(stepRules) == static_cast<size_t>(Step::Done));
    if (m_step == Step::Done)
        return {};
    if (m_step == Step::Helo && secure())
        return QStringLiteral("EHLO");
    QString name = QString::fromLatin1(stepRules[static_cast<int>(m_step)].name);
    if (m_step == Step::Connecting || m_step == Step::Handshake)
        return name + QLatin1Char(' ') + m_server;
    return name;
}

} // namespace sentrel
