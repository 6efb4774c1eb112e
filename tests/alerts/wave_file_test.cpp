#include "alerts/alert_dispatch.h"
#include "alerts/system_operations.h"
#include "alerts/wave_file.h"
#include "support/store_fixture.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

QByteArray little16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray little32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray chunk(const QByteArray &id, const QByteArray &content)
{
    return id + little32(quint32(content.size())) + content
        + (content.size() % 2 ? QByteArray(1, '\0') : QByteArray());
}

QByteArray fmtChunk(quint16 format, quint16 channels, quint16 bits)
{
    const quint32 rate = 8000;
    const quint16 block = quint16(channels * bits / 8);
    return chunk("fmt ",
        little16(format) + little16(channels) + little32(rate) + little32(rate * block)
            + little16(block) + little16(bits));
}

// A RIFF WAVE file of the given chunks.
QByteArray wave(const QByteArray &chunks)
{
    return "RIFF" + little32(quint32(4 + chunks.size())) + "WAVE" + chunks;
}

const QByteArray samples = chunk("data", QByteArray(800, '\x10'));

struct WaveCase
{
    const char *name;
    QByteArray bytes;
    bool playable;
};

void PrintTo(const WaveCase &c, std::ostream *os)
{
    *os << c.name;
}

class WaveFileTest : public StoreTest, public ::testing::WithParamInterface<WaveCase>
{
protected:
    QString writeSound(const QByteArray &bytes)
    {
        const QString path = dir.file(u"alarm.wav"_s);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
};

TEST_P(WaveFileTest, OnlyAPlayableWaveCounts)
{
    EXPECT_EQ(isPlayableWave(writeSound(GetParam().bytes)), GetParam().playable);
}

INSTANTIATE_TEST_SUITE_P(Files, WaveFileTest,
    ::testing::Values(WaveCase{"Pcm16Mono", wave(fmtChunk(1, 1, 16) + samples), true},
        WaveCase{"Pcm8Stereo", wave(fmtChunk(1, 2, 8) + samples), true},
        WaveCase{"Float32", wave(fmtChunk(3, 2, 32) + samples), true},
        WaveCase{"ListChunkFirst",
            wave(chunk("LIST", "INFOISFT\x05\0\0\0tool") + fmtChunk(1, 1, 16) + samples), true},
        WaveCase{"Text", "This is not a sound.\n", false}, WaveCase{"Empty", "", false},
        WaveCase{"RiffButAvi", "RIFF" + little32(4) + "AVI ", false},
        WaveCase{"NoFormat", wave(samples), false},
        WaveCase{"NoSamples", wave(fmtChunk(1, 1, 16)), false},
        WaveCase{"Mp3Inside", wave(fmtChunk(0x55, 2, 16) + samples), false},
        WaveCase{"TwelveBits", wave(fmtChunk(1, 1, 12) + samples), false},
        WaveCase{"NoChannels", wave(fmtChunk(1, 0, 16) + samples), false},
        WaveCase{"FormatCutShort", wave(fmtChunk(1, 1, 16).left(14)), false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(StoreTest, AMissingSoundOrADirectoryIsNoPlayableWave)
{
    EXPECT_FALSE(isPlayableWave(dir.file(u"missing.wav"_s)));
    EXPECT_FALSE(isPlayableWave(dir.path()));
}

class PlayWaveOnTheDesktopTest : public WaveFileTest
{
};

// The desktop's player answers before it plays: a file that is no playable
// WAV answers 0 at once.
TEST_P(PlayWaveOnTheDesktopTest, AnswersZeroForAFileThatIsNoPlayableWave)
{
    DesktopOperations desktop;
    AlertDispatch dispatch(*store, desktop);

    EXPECT_EQ(dispatch.playWave(writeSound(GetParam().bytes)), 0);
}

INSTANTIATE_TEST_SUITE_P(Files, PlayWaveOnTheDesktopTest,
    ::testing::Values(WaveCase{"Text", "This is not a sound.\n", false},
        WaveCase{"Empty", "", false}, WaveCase{"NoSamples", wave(fmtChunk(1, 1, 16)), false},
        WaveCase{"Mp3Inside", wave(fmtChunk(0x55, 2, 16) + samples), false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace sentrel::test
