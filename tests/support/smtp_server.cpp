#include "support/smtp_server.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

namespace sentrel::test {
namespace {

const QByteArray HeloReply = QByteArrayLiteral("250 fixture\r\n");
const QByteArray OkReply = QByteArrayLiteral("250 OK\r\n");
const QByteArray MultiLineReply = QByteArrayLiteral("250-fixture\r\n250-SIZE 1000\r\n250 OK\r\n");
const QByteArray DataReply = QByteArrayLiteral("354 End data with <CR><LF>.<CR><LF>\r\n");
const QByteArray QuitReply = QByteArrayLiteral("221 fixture closing connection\r\n");
const QByteArray UnknownReply = QByteArrayLiteral("500 5.5.2 Command not recognized\r\n");

// A line without its line end (LF, or CR LF).
QByteArray withoutLineEnd(QByteArray line)
{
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
    Connection(SmtpServer *server, QTcpSocket *socket, int index);
    ~Connection() override;

    // Greets; the connection may end within.
    void start();

private:
    enum class State { Commands, Data, Quit, Closing };
    struct Piece
    {
        QByteArray bytes;
        int gapMs = 0; // how long after the piece before it this one goes out
    };

    SmtpConnectionRecord &record() { return m_server->m_records[m_index]; }
    void readIncoming();
    bool takeLine(const QByteArray &line);
    void answerCommand(const QByteArray &line);
    void takeDataLine(const QByteArray &line);
    void reply(const QByteArray &text);
    void sendPending();
    void hangUp();
    void lost();

    SmtpServer *m_server;
    QTcpSocket *m_socket;
    QTimer *m_gapTimer;
    QTimer *m_quitTimer;
    int m_index;
    State m_state = State::Commands;
    QByteArray m_buffer;
    QList<Piece> m_pending; // written in order; a piece with a gap waits for m_gapTimer
    bool m_gapWaited = false;
    bool m_hangUpWhenSent = false;
    bool m_gone = false;
    SmtpMail m_mail;
};

SmtpServer::Connection::Connection(SmtpServer *server, QTcpSocket *socket, int index)
    : QObject(server), m_server(server), m_socket(socket), m_gapTimer(new QTimer(this)),
      m_quitTimer(new QTimer(this)), m_index(index)
{
    m_socket->setParent(this);
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_gapTimer->setSingleShot(true);
    m_gapTimer->setTimerType(Qt::PreciseTimer);
    m_quitTimer->setSingleShot(true);
    connect(m_gapTimer, &QTimer::timeout, this, [this] {
        m_gapWaited = true;
        sendPending();
    });
    connect(m_quitTimer, &QTimer::timeout, this, &Connection::hangUp);
    connect(m_socket, &QTcpSocket::readyRead, this, &Connection::readIncoming);
    connect(m_socket, &QTcpSocket::disconnected, this, &Connection::lost);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            lost();
    });
}

void SmtpServer::Connection::start()
{
    reply(m_server->m_greeting);
    if (m_server->m_closeAfterGreeting)
        hangUp();
    if (m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, [this] { readIncoming(); }, Qt::QueuedConnection);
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
    const QByteArray data = m_socket->readAll();
    record().received += data;
    if (m_state == State::Quit && !m_server->m_closeAfterQuit)
        m_quitTimer->start(m_server->m_quitGraceMs);
    if (m_state != State::Commands && m_state != State::Data)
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
    m_buffer.remove(0, pos);
}

// Handles one line, its line end included; false when no further lines are read.
bool SmtpServer::Connection::takeLine(const QByteArray &line)
{
    if (m_state == State::Data) {
        takeDataLine(line);
    } else {
        const QByteArray text = withoutLineEnd(line);
        record().commands.append(text);
        answerCommand(text);
        const QPointer<Connection> self(this);
        Q_EMIT m_server->commandReceived(text);
        if (!self)
            return false;
    }
    return !m_gone && (m_state == State::Commands || m_state == State::Data);
}

void SmtpServer::Connection::answerCommand(const QByteArray &line)
{
    const qsizetype space = line.indexOf(' ');
    const QByteArray verb = (space < 0 ? line : line.left(space)).toUpper();
    const auto custom = m_server->m_replies.constFind(verb);
    const bool scripted = custom != m_server->m_replies.cend();
    const bool multi = m_server->m_multiLineReplies;

    QByteArray answer;
    if (verb == "HELO" || verb == "EHLO") {
        answer = scripted ? *custom : multi ? MultiLineReply : HeloReply;
    } else if (verb == "MAIL") {
        answer = scripted ? *custom : multi ? MultiLineReply : OkReply;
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
        m_state = State::Quit;
    } else {
        answer = scripted ? *custom : UnknownReply;
    }
    reply(answer);

    if (m_state == State::Quit) {
        if (m_server->m_closeAfterQuit)
            hangUp();
        else
            m_quitTimer->start(m_server->m_quitGraceMs);
    }
}

void SmtpServer::Connection::takeDataLine(const QByteArray &line)
{
    if (withoutLineEnd(line) != ".") {
        m_mail.rawData += line;
        m_mail.data += line.startsWith('.') ? line.mid(1) : line;
        return;
    }
    m_state = State::Commands;
    m_mail.connection = record().id;
    m_server->m_mails.append(std::exchange(m_mail, SmtpMail()));
    const auto custom = m_server->m_replies.constFind(QByteArray(EndOfData));
    reply(custom != m_server->m_replies.cend() ? *custom : OkReply);
    Q_EMIT m_server->mailReceived();
}

void SmtpServer::Connection::reply(const QByteArray &text)
{
    if (m_server->m_silent || text.isEmpty() || m_gone)
        return;
    const int delay = m_server->m_replyDelayMs;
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
        m_socket->flush();
    }
    if (m_hangUpWhenSent)
        m_socket->disconnectFromHost(); // after what is still buffered
}

// Hangs up once every pending reply is out.
void SmtpServer::Connection::hangUp()
{
    if (m_gone || m_hangUpWhenSent)
        return;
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
    m_server->forgetConnection(this);
    deleteLater(); // the socket goes with it
    Q_EMIT m_server->connectionClosed();
}

SmtpServer::SmtpServer(QObject *parent) : QObject(parent), m_listener(new QTcpServer(this))
{
    connect(m_listener, &QTcpServer::newConnection, this, &SmtpServer::acceptConnections);
    if (!m_listener->listen(QHostAddress::LocalHost, 0))
        qWarning("SmtpServer cannot listen: %s", qPrintable(m_listener->errorString()));
}

SmtpServer::~SmtpServer()
{
    m_listener->close();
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

quint16 SmtpServer::refusingPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        qWarning("SmtpServer cannot find a free port: %s", qPrintable(probe.errorString()));
        return 0;
    }
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void SmtpServer::setReply(const QByteArray &verb, const QByteArray &reply)
{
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

void SmtpServer::setQuitGraceMs(int ms)
{
    m_quitGraceMs = qMax(0, ms);
}

QByteArray SmtpServer::received() const
{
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
    while (m_listener->hasPendingConnections()) {
        QTcpSocket *socket = m_listener->nextPendingConnection();
        SmtpConnectionRecord record;
        record.id = int(m_records.size()) + 1;
        m_records.append(record);
        auto *connection = new Connection(this, socket, int(m_records.size()) - 1);
        m_connections.append(connection);
        connection->start();
    }
}

void SmtpServer::forgetConnection(Connection *connection)
{
    m_connections.removeOne(connection);
}

} // namespace sentrel::test
