#include "alerts/system_operations.h"

#include "alerts/wave_file.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QSoundEffect>

#include <memory>

namespace sentrel {

// Keeps the sound that plays alive until the next one replaces it.
class DesktopOperations::Player
{
public:
    std::unique_ptr<QSoundEffect> effect;
};

DesktopOperations::DesktopOperations() : m_player(new Player) { }

DesktopOperations::~DesktopOperations()
{
    delete m_player;
}

bool DesktopOperations::playSound(const QString &wavPath)
{
    // The player loads a file in the background and only then finds it
    // unplayable: the header says so before it is asked.
    const QFileInfo file(wavPath);
    if (wavPath.isEmpty() || !file.isFile() || !isPlayableWave(wavPath))
        return false;
    auto effect = std::make_unique<QSoundEffect>();
    effect->setSource(QUrl::fromLocalFile(file.absoluteFilePath()));
    if (effect->status() == QSoundEffect::Error)
        return false;
    effect->play();
    m_player->effect = std::move(effect);
    return true;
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
