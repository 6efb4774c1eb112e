#include "alerts/smtp_reply.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace sentrel {

namespace {

// A server's text as it may be shown: control characters become blanks.
QString printable(const QByteArray &line)
{
    QString text = QString::fromUtf8(line);
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    return text;
}

} // namespace

qint16 SmtpReplyReader::codeOf(QByteArrayView line)
{
    const qsizetype blank = line.indexOf(' ');
    QByteArrayView word = blank < 0 ? line : line.first(blank);
    const bool negative = word.startsWith('-');
    if (negative || word.startsWith('+'))
        word = word.sliced(1);
    if (word.isEmpty())
        return 0;
    // Past the 16-bit range the number saturates, as every 16-bit value does.
    constexpr int most = std::numeric_limits<qint16>::max() + 1;
    int value = 0;
    for (const char c : word) {
        if (c < '0' || c > '9')
            return 0;
        // The cap at 32768 on each digit keeps value * 10 within int however long the word is. It
        // is one above the positive maximum so that "-40000" can end as -32768, while "40000" ends
        // as 32767.
        value = std::min(most, value * 10 + (c - '0'));
    }
    return static_cast<qint16>(negative ? -value : std::min(value, most - 1));
}

SmtpReplyReader::Status SmtpReplyReader::feed(QByteArrayView data, qsizetype *used)
{
    qsizetype at = 0;
    while (at < data.size()) {
        const qsizetype end = data.indexOf('\n', at);
        const QByteArrayView piece = data.sliced(at, (end < 0 ? data.size() : end) - at);
        if (m_line.size() + piece.size() > maxLineBytes) {
            *used = data.size();
            return Status::Flood;
        }
        m_line += piece;
        m_pendingRaw += piece;
        if (end < 0) {
            at = data.size();
            break;
        }
        m_pendingRaw += '\n';
        at = end + 1;
        if (m_line.endsWith('\r'))
            m_line.chop(1);
        ++m_lines;
        // A line "250-..." goes on to the next; any other line ends the reply.
        if (m_line.size() >= 4 && m_line.at(3) == '-') {
            if (m_lines >= maxLines) {
                *used = data.size();
                return Status::Flood;
            }
            m_pendingLines.append(printable(m_line));
            m_line.clear();
            continue;
        }
        m_code = codeOf(m_line);
        m_lastLine = printable(m_line);
        m_pendingLines.append(m_lastLine);
        m_replyLines = std::exchange(m_pendingLines, {});
        m_raw = std::exchange(m_pendingRaw, {});
        m_line.clear();
        m_lines = 0;
        *used = at;
        return Status::Complete;
    }
    *used = at;
    return Status::Incomplete;
}

void SmtpReplyReader::clear()
{
    m_line.clear();
    m_lines = 0;
    m_code = 0;
    m_lastLine.clear();
    m_pendingLines.clear();
    m_replyLines.clear();
    m_pendingRaw.clear();
    m_raw.clear();
}

} // namespace sentrel
