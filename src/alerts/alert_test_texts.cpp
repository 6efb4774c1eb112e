/*
 * Words the outcome of a trial sound or a trial program start as one sentence for the user. The
 * caller has already made the attempt and passes in whether it worked; on failure the file system
 * is looked at afterwards to find a likely cause. The causes are tested one after another, and the
 * first that fits is reported.
 */
#include "alerts/alert_test_texts.h"

#include "alerts/alert_dispatch.h"
#include "alerts/wave_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace sentrel {

namespace {

// Why a program cannot be started, with what to try; empty when not known.
QString programTrouble(const QString &program)
{
    // A name without a slash, such as player, is searched for on the PATH; one with a slash, such
    // as ./player, is checked as a file.
    if (!QDir::fromNativeSeparators(program).contains(QLatin1Char('/'))) {
        if (QStandardPaths::findExecutable(program).isEmpty())
            return QStringLiteral("not found on the PATH: give its full path or choose it with "
                                  "Browse");
        return {};
    }
    const QFileInfo file(program);
    if (!file.exists())
        return QStringLiteral("no such file: check the path or choose the program with Browse");
    // Folders usually carry the execute permission too, so they must be caught before the test for
    // it.
    if (file.isDir())
        return QStringLiteral("a folder, not a program");
    if (!file.isExecutable())
        return QStringLiteral("not executable: make it executable or choose another program");
    return {};
}

} // namespace

QString soundTestText(const QString &path, bool played, const QString &soundFailure)
{
    if (path.trimmed().isEmpty())
        return QStringLiteral("No sound file is set: choose a WAV file with Browse.");
    if (played)
        return QStringLiteral("Playing ") + path;
    const QFileInfo file(path);
    if (!file.exists())
        return QStringLiteral("The sound file does not exist: ") + path;
    if (!file.isFile() || !isPlayableWave(path))
        return QStringLiteral("The sound file is not a WAV file of PCM or floating-point "
                              "samples: ")
            + path;
    // The file looks playable here, so the only cause left to name is soundFailure, in brackets
    // when it is not empty.
    return QStringLiteral("The sound could not be played: ") + path
        + (soundFailure.isEmpty() ? QString() : QStringLiteral(" (") + soundFailure + u')');
}

QString programTestText(const QString &commandLine, bool started)
{
    const QString program = AlertDispatch::programOf(commandLine);
    if (program.isEmpty())
        return QStringLiteral(
            "No program is set: type a command line or choose a program with Browse.");
    if (started)
        return QStringLiteral("Started %1 with the sample values of site 27").arg(program);
    const QString trouble = programTrouble(program);
    return QStringLiteral("The program could not be started: ") + program
        + (trouble.isEmpty() ? QString() : QStringLiteral(" (") + trouble + u')');
}

} // namespace sentrel
