#include "alerts/alert_dispatch.h"
#include "alerts/sound_module.h"
#include "alerts/system_operations.h"
#include "alerts/wave_file.h"
#include "support/store_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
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

// Whether this process has mapped a library whose file name holds the text.
bool mapped(const QByteArray &name)
{
    QFile maps(u"/proc/self/maps"_s);
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(name);
}

const QByteArray playable = wave(fmtChunk(1, 1, 16) + samples);

// Qt Multimedia comes with the sound module on the first sound, not before:
// nothing else in the program links it (no test before this one plays a sound).
TEST_F(WaveFileTest, PlaysThroughTheSoundModuleLoadedOnTheFirstSound)
{
    // The desktop lives to the process's end, as the program's does: Qt
    // Multimedia loads a sound on a thread of its own, and a player dropped
    // while that load still runs can leave a few of its objects behind, which
    // the leak checker would report.
    static auto *const desktop = new DesktopOperations;
    AlertDispatch dispatch(*store, *desktop);
    EXPECT_EQ(dispatch.playWave(writeSound("This is not a sound.\n")), 0);
    EXPECT_FALSE(mapped("libQt6Multimedia"));
    EXPECT_FALSE(mapped("/sentrel-sound.so"));

    EXPECT_EQ(dispatch.playWave(writeSound(playable)), 1);
    EXPECT_EQ(desktop->soundFailure(), QString());
    EXPECT_TRUE(mapped("/sentrel-sound.so"));
    EXPECT_TRUE(mapped("libQt6Multimedia"));
}

// An installed program finds its module in lib/sentrel beside its bin
// directory; a program of the build tree, as this test is, also in the build's.
TEST(SoundModuleTest, LiesInLibSentrelBesideTheProgramsDirectory)
{
    const QStringList candidates = SoundModule::programCandidates();
    ASSERT_FALSE(candidates.isEmpty());
    EXPECT_EQ(candidates.first(),
        QDir::cleanPath(
            QCoreApplication::applicationDirPath() + u"/../lib/sentrel/sentrel-sound.so"_s));
    EXPECT_TRUE(std::any_of(candidates.begin(), candidates.end(),
        [](const QString &candidate) { return QFileInfo(candidate).isFile(); }));
}

struct ModuleCase
{
    const char *name;
    std::function<QString(const TempProgramDir &)> module; // the module's file
    QString reason;
};

void PrintTo(const ModuleCase &c, std::ostream *os)
{
    *os << c.name;
}

class BrokenSoundModuleTest : public StoreTest, public ::testing::WithParamInterface<ModuleCase>
{
};

// Without its module a sound is not played, and the reason says why.
TEST_P(BrokenSoundModuleTest, PlaysNothingAndSaysWhy)
{
    const QString module = GetParam().module(dir);
    DesktopOperations desktop({module});
    AlertDispatch dispatch(*store, desktop);
    const QString sound = dir.file(u"alarm.wav"_s);
    QFile file(sound);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(playable);
    file.close();

    EXPECT_EQ(dispatch.playWave(sound), 0);
    EXPECT_TRUE(desktop.soundFailure().startsWith(u"Sounds cannot be played: "_s))
        << desktop.soundFailure().toStdString();
    EXPECT_TRUE(desktop.soundFailure().contains(GetParam().reason))
        << desktop.soundFailure().toStdString();
    EXPECT_TRUE(desktop.soundFailure().contains(module)) << desktop.soundFailure().toStdString();
    EXPECT_EQ(dispatch.playWave(sound), 0);
}

INSTANTIATE_TEST_SUITE_P(Modules, BrokenSoundModuleTest,
    ::testing::Values(
        ModuleCase{"Missing",
            [](const TempProgramDir &dir) { return dir.file(u"lib/sentrel/sentrel-sound.so"_s); },
            u"the sound module is not installed"_s},
        ModuleCase{"NoLibrary",
            [](const TempProgramDir &dir) {
                const QString path = dir.file(u"sentrel-sound.so"_s);
                QFile file(path);
                EXPECT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("This is no library.\n");
                return path;
            },
            u"the sound module did not load"_s},
        ModuleCase{"AnotherLibrary",
            [](const TempProgramDir &) -> QString {
                return QLibraryInfo::path(QLibraryInfo::LibrariesPath) + u"/libQt6Core.so.6"_s;
            },
            u"is no sound module of this program (it has no sentrel_sound_player_v1)"_s}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace sentrel::test
