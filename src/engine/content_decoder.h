#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace sentrel {

// Takes a response body as it arrives, undoes its content coding (gzip or
// deflate, the only ones a request offers) and keeps the decoded bytes, at
// most a limit of them. Decoding works in small steps, so neither a large body
// nor a small one that inflates to a huge one (a compression bomb) costs more
// memory than the limit. Any other coding is kept as it came, under the same
// limit.
class ContentDecoder
{
public:
    // The decoded size a page may have; one byte more ends the transfer.
    static constexpr qint64 maxPageBytes = 16 * 1024 * 1024;
    // The Accept-Encoding a request sends: what feed() can decode.
    static constexpr const char *acceptedEncodings = "gzip, deflate";

    enum class Fault { None, TooLarge, Corrupt, Truncated };

    // contentEncoding is the response's Content-Encoding header; declaredSize
    // its Content-Length, or -1: an uncoded body that declares more than the
    // limit is refused at once (fault() is TooLarge from the start).
    explicit ContentDecoder(
        const QByteArray &contentEncoding, qint64 declaredSize = -1, qint64 limit = maxPageBytes);
    ~ContentDecoder();
    ContentDecoder(const ContentDecoder &) = delete;
    ContentDecoder &operator=(const ContentDecoder &) = delete;

    // Feeds the next bytes of the body; false, with fault() set, once the body
    // is found too large or corrupt (nothing more is taken then).
    bool feed(const QByteArray &bytes);
    // The body has ended: false when a compressed body stopped short.
    bool finish();

    Fault fault() const { return m_fault; }
    // Whether the body is unpacked (gzip or deflate); how much is decoded so far.
    bool isCompressed() const { return m_inflater != nullptr; }
    qint64 size() const { return m_size; }
    // Why the body was refused, for the failure text of the check.
    QString faultText() const;
    // The decoded body; the decoder is empty afterwards.
    QByteArray takeBody();

private:
    bool append(const QByteArray &piece);
    bool inflateBytes(const QByteArray &bytes);

    class Inflater;
    std::unique_ptr<Inflater> m_inflater; // null for a body kept as it came
    QByteArray m_coding;
    QList<QByteArray> m_pieces; // the decoded body so far
    qint64 m_size = 0;
    qint64 m_limit;
    Fault m_fault = Fault::None;
};

} // namespace sentrel
