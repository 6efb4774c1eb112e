#include "alerts/system_operations.h"

#include "alerts/sound_module.h"
#include "alerts/wave_file.h"
#include "sound/sound_player.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>

namespace sentrel {

DesktopOperations::DesktopOperations() : m_sound(std::make_unique<SoundModule>()) { }

DesktopOperations::DesktopOperations(const QStringList &soundModuleCandidates)
    : m_sound(std::make_unique<SoundModule>(soundModuleCandidates))
{
}

DesktopOperations::~DesktopOperations() = default;

bool DesktopOperations::playSound(const QString &wavPath)
{
    // The player loads a file in the background and only then finds it
    // unplayable: the header says so before it is asked. A file that is no
    // sound loads no sound module either.
    const QFileInfo file(wavPath);
    if (wavPath.isEmpty() || !file.isFile() || !isPlayableWave(wavPath))
        return false;
    SoundPlayer *player = m_sound->player();
    return player && player->play(file.absoluteFilePath());
}

QString DesktopOperations::soundFailure() const
{
    return m_sound->failure();
}

bool DesktopOperations::startProgram(const QString &program, const QStringList &arguments)
{
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, arguments);
}

bool DesktopOperations::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

} // namespace sentrel
