/*
 * Plays an SMTP server on a loopback port, driven by the event loop and by settings that tests can
 * change between steps. The listener's sockets each go to a Connection, which cuts the input into
 * lines, answers them by its state and queues the replies as timed pieces. Hanging up and starting
 * TLS wait until that queue is empty. Connections write what they see into the server's records
 * and add finished mails to its list, so tests can read both after a connection has ended.
 */
#include "support/smtp_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <utility>

namespace sentrel::test {
namespace {

const QByteArray HeloReply = QByteArrayLiteral("250 fixture\r\n");
const QByteArray OkReply = QByteArrayLiteral("250 OK\r\n");
// A hyphen after the code says that more lines follow; a space marks the last one.
const QByteArray MultiLineReply = QByteArrayLiteral("250-fixture\r\n250-SIZE 1000\r\n250 OK\r\n");
const QByteArray DataReply = QByteArrayLiteral("354 End data with <CR><LF>.<CR><LF>\r\n");
const QByteArray QuitReply = QByteArrayLiteral("221 fixture closing connection\r\n");
const QByteArray UnknownReply = QByteArrayLiteral("500 5.5.2 Command not recognized\r\n");
const QByteArray StartTlsReply = QByteArrayLiteral("220 2.0.0 Ready to start TLS\r\n");
const QByteArray AuthOkReply = QByteArrayLiteral("235 2.7.0 Authentication successful\r\n");
const QByteArray AuthFailedReply
    = QByteArrayLiteral("535 5.7.8 Authentication credentials invalid\r\n");
const QByteArray AuthUnknownReply
    = QByteArrayLiteral("504 5.5.4 Unrecognized authentication type\r\n");
const QByteArray AuthCancelledReply = QByteArrayLiteral("501 5.7.0 Authentication cancelled\r\n");
const QByteArray AskForResponse = QByteArrayLiteral("334 \r\n");
const QByteArray AskForUserName = QByteArrayLiteral("334 VXNlcm5hbWU6\r\n"); // "Username:"
const QByteArray AskForPassword = QByteArrayLiteral("334 UGFzc3dvcmQ6\r\n"); // "Password:"

// Hands every accepted connection over as a QSslSocket, still unencrypted, so that a
// connection can start TLS at its first byte or after STARTTLS.
class TlsCapableListener : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // The listener owns the socket only until a Connection takes it over as its parent.
        auto *socket = new QSslSocket(this);
        if (socket->setSocketDescriptor(descriptor))
            addPendingConnection(socket);
        else
            delete socket;
    }
};

// A line without its line end (LF, or CR LF).
QByteArray withoutLineEnd(QByteArray line)
{
    // The LF has to go first: "QUIT\r\n" becomes "QUIT\r", and only then is the CR at the end.
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

// The address of "MAIL FROM:<a> PARAMS" or "RCPT TO:<b>": what is between "<" and ">", or
// else the first word after the colon.
QByteArray pathArgument(const QByteArray &line)
{
    const qsizetype colon = line.indexOf(':');
    if (colon < 0)
        return {};
    const QByteArray rest = line.mid(colon + 1).trimmed();
    // "MAIL FROM:<a@b> SIZE=10" leaves "<a@b> SIZE=10" here; ">" is at 4, so the three bytes from
    // 1 on, "a@b", are returned. The empty sender "<>" gives an empty address.
    if (rest.startsWith('<')) {
        const qsizetype close = rest.indexOf('>');
        return close < 0 ? rest.mid(1) : rest.mid(1, close - 1);
    }
    const qsizetype space = rest.indexOf(' ');
    return space < 0 ? rest : rest.left(space);
}

// Where the header lines of a message end, and where its body starts (both data.size() when
// there is no empty line).
std::pair<qsizetype, qsizetype> headerEnd(const QByteArray &data)
{
    qsizetype pos = 0;
    for (;;) {
        const qsizetype end = data.indexOf('\n', pos);
        if (end < 0)
            return {data.size(), data.size()};
        // In "A: 1\r\n\r\nHi" the second pass starts at 6 and finds the LF at 7, so the headers
        // end at 6 and the body starts at 8.
        if (end == pos || (end == pos + 1 && data[pos] == '\r'))
            return {pos, end + 1};
        pos = end + 1;
    }
}

} // namespace

QByteArray SmtpMail::headers() const
{
    return data.left(headerEnd(data).first);
}

QByteArray SmtpMail::body() const
{
    return data.mid(headerEnd(data).second);
}

// Returns the first header of that name, in any letter case, with its folded lines joined:
// "Subject: a\r\n b" gives "a b". A missing header and an empty one both give an empty value.
QByteArray SmtpMail::header(const QByteArray &wanted) const
{
    QByteArray value;
    bool found = false;
    for (const QByteArray &rawLine : headers().split('\n')) {
        const QByteArray line = withoutLineEnd(rawLine);
        if (found) {
            if (!line.startsWith(' ') && !line.startsWith('\t'))
                break;
            value += line;
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare(wanted, Qt::CaseInsensitive) == 0) {
            value = line.mid(colon + 1);
            found = true;
        }
    }
    return value.trimmed();
}

// One accepted connection: greets, then reads lines and answers them as the script says.
class SmtpServer::Connection : public QObject
{
public:
    Connection(SmtpServer *server, QSslSocket *socket, int index);
    ~Connection() override;

    // Greets; the connection may end within.
    void start();

private:
    // AuthPlain, AuthLoginUser and AuthLoginPassword await the client's answer to a 334.
    enum class State { Commands, AuthPlain, AuthLoginUser, AuthLoginPassword, Data, Quit, Closing };
    struct Piece
    {
        QByteArray bytes;
        int gapMs = 0; // how long after the piece before it this one goes out
    };

    // Looked up by index on each call, because appending the record of a newer connection can move
    // the elements of the list.
    SmtpConnectionRecord &record() { return m_server->m_records[m_index]; }
    void readIncoming();
    bool takeLine(const QByteArray &line);
    void answerCommand(const QByteArray &line);
    QByteArray ehloReply(bool multi) const;
    QByteArray startAuth(const QByteArray &line);
    QByteArray takeAuthLine(const QByteArray &line);
    QByteArray checkCredentials(const QByteArray &userName, const QByteArray &password);
    void startTls();
    void takeDataLine(const QByteArray &line);
    void reply(const QByteArray &text);
    void sendPending();
    void hangUp();
    void lost();

    SmtpServer *m_server;
    QSslSocket *m_socket;
    QTimer *m_gapTimer;
    QTimer *m_quitTimer;
    int m_index;
    State m_state = State::Commands;
    QByteArray m_buffer;
    QList<Piece> m_pending; // written in order; a piece with a gap waits for m_gapTimer
    // Set when the gap timer fires, to let the first pending piece out, and cleared as that piece
    // is taken so that the next one waits for its own gap.
    bool m_gapWaited = false;
    bool m_hangUpWhenSent = false;
    // While this is set, arriving bytes are recorded but not read as commands.
    bool m_startTlsWhenSent = false;
    // Set once by lost(). The object lives on until the event loop deletes it, so the methods that
    // a late event can reach check this first.
    bool m_gone = false;
    SmtpMail m_mail;
    QByteArray m_authUserName; // of AUTH LOGIN, while its password is awaited
};

SmtpServer::Connection::Connection(SmtpServer *server, QSslSocket *socket, int index)
    : QObject(server),
      m_server(server),
      m_socket(socket),
      m_gapTimer(new QTimer(this)),
      m_quitTimer(new QTimer(this)),
      m_index(index)
{
    m_socket->setParent(this);
    // Turns off Nagle's algorithm, which could hold a small second piece back and join it with
    // later ones.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_gapTimer->setSingleShot(true);
    m_gapTimer->setTimerType(Qt::PreciseTimer);
    m_quitTimer->setSingleShot(true);
    connect(m_gapTimer, &QTimer::timeout, this, [this] {
        m_gapWaited = true;
        sendPending();
    });
    connect(m_quitTimer, &QTimer::timeout, this, &Connection::hangUp);
    connect(m_socket, &QSslSocket::readyRead, this, &Connection::readIncoming);
    connect(m_socket, &QSslSocket::disconnected, this, &Connection::lost);
    // Errors that leave the socket connected are ignored here. A closing one may also raise
    // disconnected, and lost() acts on the first of the two only.
    connect(m_socket, &QSslSocket::errorOccurred, this, [this] {
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            lost();
    });
    connect(m_socket, &QSslSocket::encrypted, this, [this] { record().encrypted = true; });
}

void SmtpServer::Connection::start()
{
    const auto greet = [this] {
        reply(m_server->m_greeting);
        if (m_server->m_closeAfterGreeting)
            hangUp();
        // Bytes that are already buffered raise no new readyRead, so a read is queued. It is
        // dropped if this object is deleted first.
        if (m_socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(
                this, [this] { readIncoming(); }, Qt::QueuedConnection);
    };
    if (m_server->m_tls != Tls::Implicit)
        return greet();
    // The greeting is the first thing said over TLS.
    connect(m_socket, &QSslSocket::encrypted, this, greet, Qt::SingleShotConnection);
    startTls();
}

SmtpServer::Connection::~Connection()
{
    // Quietly: the server may be going away too.
    m_socket->disconnect(this);
    m_gapTimer->stop();
    m_quitTimer->stop();
}

void SmtpServer::Connection::readIncoming()
{
    if (m_gone)
        return;
    // Everything is recorded before the state is looked at, so a test also sees the bytes that are
    // then ignored.
    const QByteArray data = m_socket->readAll();
    record().received += data;
    // The mode changes as soon as the handshake starts, so this keeps just what came outside TLS.
    if (m_socket->mode() == QSslSocket::UnencryptedMode)
        record().receivedInClear += data;
    // Each arrival after QUIT starts the grace time anew: the server hangs up only after that long
    // a silence.
    if (m_state == State::Quit && !m_server->m_closeAfterQuit)
        m_quitTimer->start(m_server->m_quitGraceMs);
    if (m_state == State::Quit || m_state == State::Closing || m_startTlsWhenSent)
        return;
    m_buffer += data;
    const QPointer<Connection> self(this);
    qsizetype pos = 0;
    for (;;) {
        const qsizetype end = m_buffer.indexOf('\n', pos);
        if (end < 0)
            break;
        const QByteArray line = m_buffer.mid(pos, end + 1 - pos);
        pos = end + 1;
        const bool more = takeLine(line);
        if (!self)
            return; // a slot took the server away
        if (!more) {
            m_buffer.clear();
            return;
        }
    }
    // An incomplete line stays for the next read: "NOOP\r\nQU" answers NOOP and keeps "QU".
    m_buffer.remove(0, pos);
}

// Handles one line, its line end included; false when no further lines are read.
bool SmtpServer::Connection::takeLine(const QByteArray &line)
{
    // Message lines are neither listed among the commands nor announced by commandReceived.
    if (m_state == State::Data) {
        takeDataLine(line);
    } else {
        const QByteArray text = withoutLineEnd(line);
        record().commands.append(text);
        if (m_state == State::Commands)
            answerCommand(text);
        else
            reply(takeAuthLine(text));
        // The signal comes after the command has been handled, so a slot finds the new state. The
        // slot may delete the server and this object with it, after which no member may be
        // touched.
        const QPointer<Connection> self(this);
        Q_EMIT m_server->commandReceived(text);
        if (!self)
            return false;
    }
    return !m_gone && !m_startTlsWhenSent && m_state != State::Quit && m_state != State::Closing;
}

void SmtpServer::Connection::answerCommand(const QByteArray &line)
{
    const qsizetype space = line.indexOf(' ');
    const QByteArray verb = (space < 0 ? line : line.left(space)).toUpper();
    // Both this verb and the keys stored by setReply() are in upper case. An empty scripted reply
    // still counts as scripted, but reply() sends nothing for it, so the client is left waiting.
    const auto custom = m_server->m_replies.constFind(verb);
    const bool scripted = custom != m_server->m_replies.cend();
    const bool multi = m_server->m_multiLineReplies;

    QByteArray answer;
    if (verb == "HELO") {
        answer = scripted ? *custom : multi ? MultiLineReply : HeloReply;
    } else if (verb == "EHLO") {
        answer = scripted ? *custom : ehloReply(multi);
    } else if (verb == "STARTTLS" && (scripted || m_server->m_tls == Tls::StartTls)) {
        // A scripted reply starts TLS only if it begins with 220 and TLS is on offer; a scripted
        // "454" keeps the connection in clear.
        const bool offered = m_server->m_tls == Tls::StartTls && !m_socket->isEncrypted();
        answer = scripted ? *custom : offered ? StartTlsReply : UnknownReply;
        // Whatever the client sent after STARTTLS is dropped, as RFC 3207 asks.
        m_startTlsWhenSent = offered && answer.startsWith("220");
    } else if (verb == "AUTH" && (scripted || !m_server->m_authMechanisms.isEmpty())) {
        // A scripted reply bypasses startAuth() and leaves the state alone, so even after a
        // scripted 334 the client's next line is read as a command.
        answer = scripted ? *custom : startAuth(line);
    } else if (verb == "MAIL") {
        answer = scripted ? *custom : multi ? MultiLineReply : OkReply;
        // Only an accepted MAIL starts a new envelope; after a scripted refusal the previous one
        // stays.
        if (answer.startsWith('2')) {
            m_mail = SmtpMail();
            m_mail.mailFrom = pathArgument(line);
        }
    } else if (verb == "RCPT") {
        answer = scripted ? *custom : OkReply;
        if (answer.startsWith('2'))
            m_mail.rcptTo.append(pathArgument(line));
    } else if (verb == "DATA") {
        answer = scripted ? *custom : DataReply;
        // Any other scripted answer refuses the message, and the following lines are still read as
        // commands.
        if (answer.startsWith("354")) {
            m_mail.data.clear();
            m_mail.rawData.clear();
            m_state = State::Data;
        }
    } else if (verb == "RSET") {
        answer = scripted ? *custom : OkReply;
        if (answer.startsWith('2'))
            m_mail = SmtpMail();
    } else if (verb == "NOOP") {
        answer = scripted ? *custom : OkReply;
    } else if (verb == "QUIT") {
        answer = scripted ? *custom : QuitReply;
        // The session ends here whatever a scripted reply says.
        m_state = State::Quit;
    } else {
        answer = scripted ? *custom : UnknownReply;
    }
    reply(answer);
    // Still set only if the reply is waiting for its delay; otherwise startTls() has already run
    // and emptied the buffer.
    if (m_startTlsWhenSent)
        m_buffer.clear();

    if (m_state == State::Quit) {
        if (m_server->m_closeAfterQuit)
            hangUp();
        else
            m_quitTimer->start(m_server->m_quitGraceMs);
    }
}

// Builds the list of extensions from the current settings, so it can differ before and after
// STARTTLS. With 8BITMIME alone the reply is "250-fixture" and then "250 8BITMIME".
QByteArray SmtpServer::Connection::ehloReply(bool multi) const
{
    QList<QByteArray> lines{"fixture"};
    if (multi)
        lines.append("SIZE 1000");
    if (m_server->m_eightBitMime)
        lines.append("8BITMIME");
    // Once the connection is encrypted, STARTTLS is no longer offered.
    if (m_server->m_tls == Tls::StartTls && !m_socket->isEncrypted())
        lines.append("STARTTLS");
    if (!m_server->m_authMechanisms.isEmpty())
        lines.append("AUTH " + m_server->m_authMechanisms);
    if (lines.size() == 1)
        return HeloReply;
    if (multi)
        lines.append("OK");
    QByteArray answer;
    for (qsizetype i = 0; i < lines.size(); ++i)
        answer += (i + 1 < lines.size() ? "250-" : "250 ") + lines.at(i) + "\r\n";
    return answer;
}

// "AUTH <mechanism> [initial response]"
QByteArray SmtpServer::Connection::startAuth(const QByteArray &line)
{
    const QList<QByteArray> words = line.simplified().split(' ');
    const QByteArray mechanism = words.value(1).toUpper();
    // Whole words are compared, and setAuth() has stored the names in upper case with single
    // spaces between them.
    if (mechanism.isEmpty() || !m_server->m_authMechanisms.split(' ').contains(mechanism))
        return AuthUnknownReply;
    if (mechanism == "PLAIN") {
        if (words.size() < 3) {
            m_state = State::AuthPlain;
            return AskForResponse;
        }
        // Nothing is awaited here, but takeAuthLine() goes by the state to know what the text
        // means.
        m_state = State::AuthPlain;
        return takeAuthLine(words.at(2));
    }
    // Every listed mechanism other than PLAIN follows the LOGIN dialogue. An initial response is
    // taken as the user name, and the password is asked for next.
    if (words.size() < 3) {
        m_state = State::AuthLoginUser;
        return AskForUserName;
    }
    m_state = State::AuthLoginUser;
    return takeAuthLine(words.at(2));
}

// The client's answer to a 334: base64 text, or "*" to give up.
QByteArray SmtpServer::Connection::takeAuthLine(const QByteArray &line)
{
    // Going back to Commands first means that each outcome ends the dialogue, except a user name,
    // which sets the state that awaits the password.
    const State state = std::exchange(m_state, State::Commands);
    if (line == "*")
        return AuthCancelledReply;
    const QByteArray decoded = QByteArray::fromBase64(line);
    switch (state) {
    case State::AuthPlain: {
        // authorization identity NUL user name NUL password
        const QList<QByteArray> parts = decoded.split('\0');
        // "\0ann\0pw" splits into "", "ann" and "pw". The first part is not looked at, and any
        // other number of parts fails the login.
        return parts.size() == 3 ? checkCredentials(parts.at(1), parts.at(2)) : AuthFailedReply;
    }
    case State::AuthLoginUser:
        m_authUserName = decoded;
        m_state = State::AuthLoginPassword;
        return AskForPassword;
    case State::AuthLoginPassword:
        // The exchange also clears the stored name, so it cannot carry over into a later login.
        return checkCredentials(std::exchange(m_authUserName, {}), decoded);
    default:
        return UnknownReply;
    }
}

QByteArray SmtpServer::Connection::checkCredentials(
    const QByteArray &userName, const QByteArray &password)
{
    if (userName != m_server->m_authUserName || password != m_server->m_authPassword)
        return AuthFailedReply;
    record().authenticatedAs = userName;
    return AuthOkReply;
}

void SmtpServer::Connection::startTls()
{
    m_startTlsWhenSent = false;
    m_buffer.clear();
    // Made at first need and kept in the server, so later connections present the same
    // certificate.
    if (m_server->m_certificate.certificate.isNull())
        m_server->m_certificate = testCertificate();
    QSslConfiguration configuration = m_socket->sslConfiguration();
    configuration.setLocalCertificate(m_server->m_certificate.certificate);
    configuration.setPrivateKey(m_server->m_certificate.key);
    // The client is not asked for a certificate of its own.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_socket->setSslConfiguration(configuration);
    // Returns before the handshake is done; the encrypted signal reports its end from the event
    // loop.
    m_socket->startServerEncryption();
}

void SmtpServer::Connection::takeDataLine(const QByteArray &line)
{
    if (withoutLineEnd(line) != ".") {
        m_mail.rawData += line;
        // A client doubles a dot that begins a line, so "..a" is stored as ".a" in data, while
        // rawData keeps the line as sent.
        m_mail.data += line.startsWith('.') ? line.mid(1) : line;
        return;
    }
    m_state = State::Commands;
    m_mail.connection = record().id;
    // Leaves a fresh envelope behind, so the next mail on this connection inherits no recipients.
    m_server->m_mails.append(std::exchange(m_mail, SmtpMail()));
    // The reply to the finished message has a key of its own, apart from the one for the DATA
    // command.
    const auto custom = m_server->m_replies.constFind(QByteArray(EndOfData));
    reply(custom != m_server->m_replies.cend() ? *custom : OkReply);
    if (m_server->m_closeAfterMessage)
        hangUp();
    Q_EMIT m_server->mailReceived();
}

void SmtpServer::Connection::reply(const QByteArray &text)
{
    if (m_server->m_silent || text.isEmpty() || m_gone)
        return;
    const int delay = m_server->m_replyDelayMs;
    // "250 OK\r\n" goes out as "25" after the reply delay and "0 OK\r\n" after the split gap, so
    // the client has to join partial reads.
    if (m_server->m_splitReplies && text.size() > 2) {
        m_pending.append({text.left(2), delay});
        m_pending.append({text.mid(2), m_server->m_splitGapMs});
    } else {
        m_pending.append({text, delay});
    }
    sendPending();
}

void SmtpServer::Connection::sendPending()
{
    // A running timer means that an earlier piece is still waiting. Its timeout calls this again,
    // which keeps the replies in order.
    if (m_gone || m_gapTimer->isActive())
        return;
    while (!m_pending.isEmpty()) {
        if (m_pending.first().gapMs > 0 && !m_gapWaited) {
            m_gapTimer->start(m_pending.first().gapMs);
            return;
        }
        m_gapWaited = false;
        const QByteArray bytes = m_pending.takeFirst().bytes;
        record().sent += bytes;
        m_socket->write(bytes);
        // Pushes the piece out at once, so that it is not merged with the next one in the socket's
        // buffer.
        m_socket->flush();
    }
    // Reached only with an empty queue, so the last reply has been handed over in full. Hanging up
    // takes precedence over TLS.
    if (m_hangUpWhenSent)
        m_socket->disconnectFromHost(); // after what is still buffered
    else if (m_startTlsWhenSent)
        startTls();
}

// Hangs up once every pending reply is out.
void SmtpServer::Connection::hangUp()
{
    if (m_gone || m_hangUpWhenSent)
        return;
    // From here on input is recorded but no longer answered, even while replies are still waiting
    // for their delay.
    m_state = State::Closing;
    m_quitTimer->stop();
    m_hangUpWhenSent = true;
    record().closedByServer = true;
    sendPending();
}

void SmtpServer::Connection::lost()
{
    if (m_gone)
        return;
    m_gone = true;
    m_gapTimer->stop();
    m_quitTimer->stop();
    m_pending.clear();
    m_buffer.clear();
    record().open = false;
    // Taken off the list now, so that the server's destructor does not delete this object by way
    // of the list as well.
    m_server->forgetConnection(this);
    // This runs inside a signal of the socket, which must outlive the call.
    deleteLater(); // the socket goes with it
    Q_EMIT m_server->connectionClosed();
}

SmtpServer::SmtpServer(QObject *parent) : QObject(parent), m_listener(new TlsCapableListener(this))
{
    connect(m_listener, &QTcpServer::newConnection, this, &SmtpServer::acceptConnections);
    // Port 0 lets the system choose. A failure is only logged, so tests have to check
    // isListening().
    if (!m_listener->listen(QHostAddress::LocalHost, 0))
        qWarning("SmtpServer cannot listen: %s", qPrintable(m_listener->errorString()));
}

SmtpServer::~SmtpServer()
{
    m_listener->close();
    // Connections are deleted here because they use the server's members; left to QObject's own
    // clean-up, they would outlive those members. The list is emptied first so that nothing alters
    // it during the deletion.
    const QList<Connection *> open = std::exchange(m_connections, {});
    qDeleteAll(open);
}

bool SmtpServer::isListening() const
{
    return m_listener->isListening();
}

quint16 SmtpServer::port() const
{
    return m_listener->serverPort();
}

void SmtpServer::setReply(const QByteArray &verb, const QByteArray &reply)
{
    // Normalised so that " mail" and "MAIL" are one key; a second call for the same verb replaces
    // the first.
    m_replies.insert(verb.trimmed().toUpper(), reply);
}

void SmtpServer::clearReplies()
{
    m_replies.clear();
}

void SmtpServer::setGreeting(const QByteArray &greeting)
{
    m_greeting = greeting;
}

void SmtpServer::setSilent(bool on)
{
    m_silent = on;
}

void SmtpServer::setSplitReplies(bool on)
{
    m_splitReplies = on;
}

void SmtpServer::setSplitGapMs(int ms)
{
    // A negative time counts as 0, and a piece with no gap is sent without the timer.
    m_splitGapMs = qMax(0, ms);
}

void SmtpServer::setReplyDelayMs(int ms)
{
    m_replyDelayMs = qMax(0, ms);
}

void SmtpServer::setMultiLineReplies(bool on)
{
    m_multiLineReplies = on;
}

void SmtpServer::setCloseAfterGreeting(bool on)
{
    m_closeAfterGreeting = on;
}

void SmtpServer::setCloseAfterQuit(bool on)
{
    m_closeAfterQuit = on;
}

void SmtpServer::setCloseAfterMessage(bool on)
{
    m_closeAfterMessage = on;
}

void SmtpServer::setQuitGraceMs(int ms)
{
    m_quitGraceMs = qMax(0, ms);
}

void SmtpServer::setTls(Tls mode)
{
    // Implicit matters only as a connection starts, so set it before the client connects. StartTls
    // is looked up at each EHLO and STARTTLS.
    m_tls = mode;
}

void SmtpServer::setCertificate(const TestCertificate &certificate)
{
    m_certificate = certificate;
}

void SmtpServer::setAuth(
    const QByteArray &userName, const QByteArray &password, const QByteArray &mechanisms)
{
    m_authUserName = userName;
    m_authPassword = password;
    // "plain  login" is kept as "PLAIN LOGIN", the form that startAuth() splits. An empty list
    // switches AUTH off.
    m_authMechanisms = mechanisms.simplified().toUpper();
}

void SmtpServer::setEightBitMime(bool on)
{
    m_eightBitMime = on;
}

QByteArray SmtpServer::received() const
{
    // Covers the newest connection only, and is empty before the first one.
    return m_records.isEmpty() ? QByteArray() : m_records.constLast().received;
}

QByteArray SmtpServer::sent() const
{
    return m_records.isEmpty() ? QByteArray() : m_records.constLast().sent;
}

SmtpMail SmtpServer::lastMail() const
{
    return m_mails.isEmpty() ? SmtpMail() : m_mails.constLast();
}

void SmtpServer::acceptConnections()
{
    // One signal can stand for several waiting connections, so all of them are taken.
    while (m_listener->hasPendingConnections()) {
        auto *socket = qobject_cast<QSslSocket *>(m_listener->nextPendingConnection());
        SmtpConnectionRecord record;
        // Ids count from 1 and indexes from 0: the first connection has id 1 and index 0.
        record.id = int(m_records.size()) + 1;
        m_records.append(record);
        auto *connection = new Connection(this, socket, int(m_records.size()) - 1);
        // Listed before start(), since the connection may end within that call and must then be
        // found here to be forgotten.
        m_connections.append(connection);
        connection->start();
    }
}

void SmtpServer::forgetConnection(Connection *connection)
{
    m_connections.removeOne(connection);
}

} // namespace sentrel::test
