#include "engine/content_decoder.h"

#include <QList>

#include <zlib.h>

#include <utility>

namespace sentrel {

namespace {

// Decoded bytes come out in pieces of this size, so one call never produces
// more than this beyond what the limit allows.
constexpr int inflatePieceBytes = 64 * 1024;

QByteArray codingName(const QByteArray &contentEncoding)
{
    // Only a single coding is undone; "identity" (or nothing) means none.
    QByteArray coding;
    for (const QByteArray &item : contentEncoding.split(',')) {
        const QByteArray name = item.trimmed().toLower();
        if (name.isEmpty() || name == "identity")
            continue;
        if (!coding.isEmpty())
            return {}; // several codings: kept as they came
        coding = name;
    }
    return coding;
}

// A zlib stream begins with a two-byte header whose value is a multiple of 31.
bool hasZlibHeader(const QByteArray &bytes)
{
    const auto cmf = static_cast<unsigned char>(bytes.at(0));
    const auto flg = static_cast<unsigned char>(bytes.at(1));
    return (cmf & 0x0f) == 8 && (cmf * 256 + flg) % 31 == 0;
}

bool hasGzipHeader(const QByteArray &bytes)
{
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes.at(0)) == 0x1f
        && static_cast<unsigned char>(bytes.at(1)) == 0x8b;
}

} // namespace

class ContentDecoder::Inflater
{
public:
    ~Inflater()
    {
        if (started)
            inflateEnd(&stream);
    }
    z_stream stream = {};
    bool started = false;
    bool ended = false; // the compressed stream reached its end
    QByteArray head; // the first bytes, held until the stream's format shows
};

ContentDecoder::ContentDecoder(const QByteArray &contentEncoding, qint64 declaredSize, qint64 limit)
    : m_coding(codingName(contentEncoding)), m_limit(limit)
{
    if (m_coding == "gzip" || m_coding == "x-gzip" || m_coding == "deflate") {
        m_inflater = std::make_unique<Inflater>();
        return;
    }
    m_coding.clear();
    // A body kept as it came that declares more than the limit is refused at once.
    if (declaredSize > m_limit)
        m_fault = Fault::TooLarge;
}

ContentDecoder::~ContentDecoder() = default;

bool ContentDecoder::feed(const QByteArray &bytes)
{
    if (m_fault != Fault::None)
        return false;
    if (bytes.isEmpty())
        return true;
    return m_inflater ? inflateBytes(bytes) : append(bytes);
}

bool ContentDecoder::append(const QByteArray &piece)
{
    if (m_size + piece.size() > m_limit) {
        m_fault = Fault::TooLarge;
        m_pieces.clear();
        m_size = 0;
        return false;
    }
    // Kept in pieces: a growing buffer would copy itself, and hold twice
    // its size for a moment, each time it grew.
    m_pieces.append(piece);
    m_size += piece.size();
    return true;
}

bool ContentDecoder::inflateBytes(const QByteArray &bytes)
{
    Inflater &in = *m_inflater;
    QByteArray input = bytes;
    if (!in.started) {
        in.head += bytes;
        if (in.head.size() < 2)
            return true;
        // gzip, or deflate in its zlib wrapping; deflate without it, as some
        // servers send it, when the zlib header is missing.
        const int windowBits = hasGzipHeader(in.head) ? 15 + 16
            : hasZlibHeader(in.head)                  ? 15
            : m_coding == "deflate"                   ? -15
                                                      : 0;
        if (windowBits == 0 || inflateInit2(&in.stream, windowBits) != Z_OK) {
            m_fault = Fault::Corrupt;
            return false;
        }
        in.started = true;
        input = std::exchange(in.head, {});
    }

    in.stream.next_in = reinterpret_cast<Bytef *>(input.data());
    in.stream.avail_in = static_cast<uInt>(input.size());
    char piece[inflatePieceBytes];
    while (in.stream.avail_in > 0 || !in.ended) {
        if (in.ended) {
            // Another gzip member may follow; anything else after the end is ignored.
            if (in.stream.avail_in < 2 || in.stream.next_in[0] != 0x1f
                || in.stream.next_in[1] != 0x8b)
                return true;
            inflateReset(&in.stream);
            in.ended = false;
        }
        in.stream.next_out = reinterpret_cast<Bytef *>(piece);
        in.stream.avail_out = sizeof piece;
        const int result = inflate(&in.stream, Z_NO_FLUSH);
        const qint64 produced = qint64(sizeof piece) - in.stream.avail_out;
        if (produced > 0 && !append(QByteArray(piece, produced)))
            return false;
        if (result == Z_STREAM_END) {
            in.ended = true;
            continue;
        }
        if (result == Z_BUF_ERROR)
            return true; // all input taken, all output given: more input is needed
        if (result != Z_OK) {
            m_fault = Fault::Corrupt;
            return false;
        }
        if (in.stream.avail_in == 0 && in.stream.avail_out > 0)
            return true;
    }
    return true;
}

bool ContentDecoder::finish()
{
    if (m_fault != Fault::None)
        return false;
    if (!m_inflater)
        return true;
    const Inflater &in = *m_inflater;
    // An empty body needs no decoding; a started stream must have reached its end.
    if ((!in.started && !in.head.isEmpty()) || (in.started && !in.ended)) {
        m_fault = Fault::Truncated;
        return false;
    }
    return true;
}

QString ContentDecoder::faultText() const
{
    const QString coding = QString::fromLatin1(m_coding);
    switch (m_fault) {
    case Fault::TooLarge:
        return QStringLiteral("The page is larger than %1 MB").arg(m_limit / (1024 * 1024));
    case Fault::Corrupt:
        return QStringLiteral("The page's %1 data is corrupt").arg(coding);
    case Fault::Truncated:
        return QStringLiteral("The page's %1 data ends early").arg(coding);
    case Fault::None:
        break;
    }
    return {};
}

QByteArray ContentDecoder::takeBody()
{
    QByteArray body;
    if (m_pieces.size() == 1) {
        body = m_pieces.takeFirst();
    } else {
        body.reserve(m_size);
        while (!m_pieces.isEmpty())
            body += m_pieces.takeFirst(); // each piece goes as soon as it is copied
    }
    m_size = 0;
    return body;
}

} // namespace sentrel
