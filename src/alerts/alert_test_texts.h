#pragma once

#include <QString>

namespace sentrel {

// What Setup's Audio Test and Program Test say: what they did, or why they
// could not and what to try.

// For a sound file that played (or not, and then why: none set, missing, not
// a playable WAV, or the reason no sound plays on this machine).
QString soundTestText(const QString &path, bool played, const QString &soundFailure);

// For a command line whose program started with the sample values (or not,
// and then why: none set, no such file, not on the PATH, not executable).
QString programTestText(const QString &commandLine, bool started);

} // namespace sentrel
