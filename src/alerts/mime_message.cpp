#include "alerts/mime_message.h"

#include <QList>
#include <QRegularExpression>
#include <QUuid>

namespace sentrel {

namespace {

// RFC 5321 allows 1000 bytes a line with its CR LF.
constexpr qsizetype maxLineBytes = 998;
// Quoted-printable lines stay within 76 characters, the soft break's "=" included.
constexpr qsizetype maxEncodedLine = 76;
// The UTF-8 bytes one encoded word carries: 60 base64 characters, 72 in all.
constexpr qsizetype wordBytes = 45;

// A header value never breaks its line: a line break in it would start a new header.
QString singleLine(QString text)
{
    text.remove(QLatin1Char('\r'));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

QList<QByteArray> textLines(const QString &text)
{
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return unified.toUtf8().split('\n');
}

// The domain the Message-ID is made in: the sender's, else the machine's.
QString messageIdDomain(const MimeMail &mail)
{
    static const QRegularExpression domain(QStringLiteral("^[A-Za-z0-9.-]+$"));
    QString fromDomain = mail.from.section(QLatin1Char('@'), -1).trimmed();
    if (mail.from.contains(QLatin1Char('@')) && domain.match(fromDomain).hasMatch())
        return fromDomain;
    if (domain.match(mail.localHostName).hasMatch())
        return mail.localHostName;
    return QStringLiteral("localhost");
}

} // namespace

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

QByteArray quotedPrintable(QByteArrayView line)
{
    QByteArray out;
    qsizetype lineLength = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line.at(i));
        const bool last = i + 1 == line.size();
        // A blank at a line's end would be lost on the way: it is encoded.
        const bool literal
            = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last);
        const QByteArray token = literal
            ? QByteArray(1, static_cast<char>(c))
            : "=" + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
        // Room for the token, and for a soft break's "=" unless this is the end.
        if (lineLength + token.size() > maxEncodedLine - (last ? 0 : 1)) {
            out += "=\r\n";
            lineLength = 0;
        }
        out += token;
        lineLength += token.size();
    }
    return out;
}

MimeBody MimeBody::encode(const QString &text, bool serverTakesEightBit)
{
    const QList<QByteArray> lines = textLines(text);
    bool ascii = true;
    bool longLine = false;
    for (const QByteArray &line : lines) {
        ascii = ascii && isAscii(line);
        longLine = longLine || line.size() > maxLineBytes;
    }
    MimeBody body;
    const bool quoted = longLine || (!ascii && !serverTakesEightBit);
    body.transferEncoding = quoted ? "quoted-printable" : ascii ? "7bit" : "8bit";
    for (const QByteArray &line : lines)
        body.lines += (quoted ? quotedPrintable(line) : line) + "\r\n";
    return body;
}

QByteArray encodedHeaderText(const QString &text)
{
    QByteArray utf8 = singleLine(text).toUtf8();
    if (isAscii(utf8))
        return utf8;
    QList<QByteArray> words;
    qsizetype at = 0;
    while (at < utf8.size()) {
        qsizetype end = qMin(at + wordBytes, utf8.size());
        // A character's bytes stay in one word: never end before a continuation byte.
        while (end < utf8.size() && end > at + 1 && (utf8.at(end) & 0xC0) == 0x80)
            --end;
        words.append("=?UTF-8?B?" + utf8.mid(at, end - at).toBase64() + "?=");
        at = end;
    }
    return words.join("\r\n ");
}

QByteArray mimeMessage(const MimeMail &mail, const MimeBody &body)
{
    const QByteArray crlf = "\r\n";
    QByteArray message = "Date: " + mail.date.toString(Qt::RFC2822Date).toUtf8() + crlf;
    message += "From: <" + singleLine(mail.from).toUtf8() + ">" + crlf;
    message += "To: <" + singleLine(mail.to).toUtf8() + ">" + crlf;
    message += "Subject: " + encodedHeaderText(mail.subject) + crlf;
    message += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8() + "@"
        + messageIdDomain(mail).toUtf8() + ">" + crlf;
    message += mimeContentHeaders(body);
    message += "X-Mailer: Sentrel" + crlf + crlf;
    return message + transparentLines(body.lines) + "." + crlf;
}

QByteArray mimeContentHeaders(const MimeBody &body)
{
    return "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
           "Content-Transfer-Encoding: "
        + body.transferEncoding + "\r\n";
}

QByteArray transparentLines(const QByteArray &lines)
{
    QByteArray out;
    for (const QByteArray &line : lines.split('\n')) {
        if (line.isEmpty())
            continue; // after the last line end
        out += (line.startsWith('.') ? "." : "") + line + "\n";
    }
    return out;
}

} // namespace sentrel
