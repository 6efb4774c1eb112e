#pragma once

#include <QString>

namespace sentrel {

// A player of the sound module (sentrel-sound), the one part of Sentrel that
// links Qt Multimedia. The program loads the module on its first sound, so a
// process that plays none never maps Qt Multimedia, the audio server's client
// library and their codecs.
class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    // Starts playing a WAV file (an absolute path) without waiting; the sound
    // plays on until the next one replaces it. False when the player refuses
    // the file at once.
    virtual bool play(const QString &wavPath) = 0;
};

// The module's one entry point, by this name: a new player the caller owns.
// The name carries the version of this interface, so a module of another
// version is refused instead of called.
inline constexpr char soundPlayerEntry[] = "sentrel_sound_player_v1";
using SoundPlayerFactory = SoundPlayer *(*)();

} // namespace sentrel
