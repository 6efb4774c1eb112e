#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace sentrel {

// An RFC 5322 / MIME text mail: the headers it needs and a text/plain UTF-8 body.
struct MimeMail
{
    QString from;
    QString to;
    QString subject;
    QString body;
    QDateTime date;
    QString localHostName; // names the Message-ID when the sender has no domain
};

// The body as it travels: its Content-Transfer-Encoding and its lines, each
// ending in CR LF. 7bit for ASCII, 8bit when the server takes 8BITMIME, else
// (and whenever a line is longer than SMTP allows) quoted-printable.
struct MimeBody
{
    QByteArray transferEncoding;
    QByteArray lines;

    static MimeBody encode(const QString &text, bool serverTakesEightBit);
};

// The text of a header as RFC 2047 encoded words when it is not plain ASCII,
// folded so that no line grows long; plain ASCII comes back as it is.
QByteArray encodedHeaderText(const QString &text);

// Quoted-printable lines of one text line, joined by soft line breaks.
QByteArray quotedPrintable(QByteArrayView line);

// No byte of it is beyond 7-bit ASCII.
bool isAscii(QByteArrayView bytes);

// MIME-Version, Content-Type (text/plain, UTF-8) and the body's
// Content-Transfer-Encoding, each line ending in CR LF.
QByteArray mimeContentHeaders(const MimeBody &body);

// Lines ending in CR LF as they travel after DATA: a second "." before every
// line that starts with one, so that no line ends the message early.
QByteArray transparentLines(const QByteArray &lines);

// The message as it goes over the wire after DATA: headers, the body with a
// second "." before every line that starts with one, and the final "." line.
QByteArray mimeMessage(const MimeMail &mail, const MimeBody &body);

} // namespace sentrel
