/*
 * Judges a file by its RIFF headers alone, without decoding a sample. isPlayableWave() checks the
 * 12-byte file header and then walks the chunks: a "fmt " chunk has to pass isPlayableFormat(),
 * and the first "data" chunk ends the walk, with true only if such a format came before it. A
 * short read, or no "data" chunk within maxChunks, gives false.
 */
#include "alerts/wave_file.h"

#include <QFile>
#include <QtEndian>

namespace sentrel {

namespace {

// A file with more chunks than this before its samples is not taken as a sound.
constexpr int maxChunks = 64;

constexpr quint16 formatPcm = 1;
constexpr quint16 formatFloat = 3;
constexpr quint16 formatExtensible = 0xFFFE;

quint16 little16(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 little32(const QByteArray &bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

bool isPlayableFormat(const QByteArray &fmt)
{
    const quint16 format = little16(fmt, 0);
    const quint16 channels = little16(fmt, 2);
    const quint32 sampleRate = little32(fmt, 4);
    const quint16 bits = little16(fmt, 14);
    const bool knownFormat
        = format == formatPcm || format == formatFloat || format == formatExtensible;
    const bool knownBits = bits == 8 || bits == 16 || bits == 24 || bits == 32;
    return knownFormat && knownBits && channels >= 1 && channels <= 8 && sampleRate > 0;
}

} // namespace

bool isPlayableWave(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray riff = file.read(12);
    if (riff.size() < 12 || !riff.startsWith("RIFF") || riff.mid(8, 4) != "WAVE")
        return false;
    bool playableFormat = false;
    qint64 at = 12;
    for (int chunk = 0; chunk < maxChunks && at + 8 <= file.size(); ++chunk) {
        if (!file.seek(at))
            return false;
        const QByteArray header = file.read(8);
        if (header.size() < 8)
            return false;
        const QByteArray id = header.left(4);
        const quint32 size = little32(header, 4);
        if (id == "fmt ") {
            const QByteArray fmt = file.read(16);
            // The declared size is tested too: in a shorter chunk the 16 bytes read would run into
            // the next chunk.
            if (size < 16 || fmt.size() < 16 || !isPlayableFormat(fmt))
                return false;
            playableFormat = true;
        } else if (id == "data") {
            return playableFormat; // the samples follow their format
        }
        // A chunk of 5 bytes moves at by 8 + 5 + 1 = 14. The sum is 64-bit because size may be
        // close to 4 GiB, and the 8 header bytes move the walk on even when size is 0.
        at += 8 + qint64(size) + (size & 1); // chunks are padded to even sizes
    }
    return false;
}

} // namespace sentrel
