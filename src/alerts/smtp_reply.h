#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace sentrel {

// Reads SMTP replies out of the bytes a server sends: lines ending in LF (CR
// LF), a reply being its lines up to the first whose code is not followed by
// "-". Every byte is looked at once, and nothing a server sends can make it
// hold more than the limits below: a longer line, or a reply of more lines, is
// a flood.
class SmtpReplyReader
{
public:
    // RFC 5321 allows a reply line 512 bytes; a text line may have 1000, which
    // leaves the slack for servers that are generous with their text.
    static constexpr qsizetype maxLineBytes = 1000;
    static constexpr int maxLines = 100;

    enum class Status { Incomplete, Complete, Flood };

    // Takes bytes from data until a reply is complete or found to be a flood;
    // *used says how many it took. The rest belongs to the next reply.
    Status feed(QByteArrayView data, qsizetype *used);

    // The complete reply: the code that starts its last line, as a 16-bit
    // number that saturates (0 when the line does not start with digits), and
    // that line's text without its line end. Both stay until the next reply
    // is complete.
    qint16 code() const { return m_code; }
    QString lastLine() const { return m_lastLine; }
    // Every line of the complete reply, in order, without line ends.
    QStringList lines() const { return m_replyLines; }
    // The complete reply exactly as it came, every line with its line end.
    QByteArray raw() const { return m_raw; }
    // Forgets everything, for a new conversation.
    void clear();

    // The code of a reply line: its first word as a number (a sign allowed),
    // saturated to -32768 .. 32767; 0 when that word is no number.
    static qint16 codeOf(QByteArrayView line);

private:
    QByteArray m_line; // the line being read, without its line end
    int m_lines = 0;
    qint16 m_code = 0;
    QString m_lastLine;
    QStringList m_pendingLines; // of the reply being read
    QStringList m_replyLines;
    QByteArray m_pendingRaw; // the reply being read as it came, at most maxLines lines
    QByteArray m_raw;
};

} // namespace sentrel
