#pragma once

#include <QString>

namespace sentrel {

// Whether a file is a WAV file the sound player can play: a RIFF "WAVE" file
// whose "fmt " chunk describes PCM or floating-point samples (1 to 8
// channels, 8 to 32 bits) and that has a "data" chunk. Only the chunk headers
// are read.
bool isPlayableWave(const QString &path);

} // namespace sentrel
