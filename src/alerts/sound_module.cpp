/*
 * Finds the sound module on disk, loads it and makes the player, all on the first call of
 * player(). load() resolves the factory named by soundPlayerEntry and hands what it creates to
 * m_player; a missing file, a failed load or a missing factory leaves its reason in m_failure and
 * m_player null. m_tried makes this a single attempt, so later calls just return the stored
 * pointer.
 */
#include "alerts/sound_module.h"

#include "sound/sound_player.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace sentrel {

SoundModule::SoundModule() = default;

SoundModule::SoundModule(QStringList candidates) : m_candidates(std::move(candidates)) { }

// The module stays loaded once its player is gone: Qt Multimedia may still run
// threads of its own.
SoundModule::~SoundModule() = default;

QStringList SoundModule::programCandidates()
{
    const QString name = QStringLiteral(SENTREL_SOUND_MODULE_NAME);
    const QString place = QStringLiteral(SENTREL_SOUND_MODULE_DIR);
    const QString programDir = QCoreApplication::applicationDirPath();
    QStringList candidates{
        QDir::cleanPath(programDir + QStringLiteral("/../") + place + QLatin1Char('/') + name)};
    // A program of the build tree (a test, a benchmark) finds the module where
    // the build puts it; an installed one never looks there.
    const QString buildTree = QDir::cleanPath(QStringLiteral(SENTREL_BUILD_TREE));
    // The added slash keeps a sibling such as /src/build2 from passing for a directory inside
    // /src/build.
    if (programDir.startsWith(buildTree + QLatin1Char('/')))
        candidates.append(buildTree + QLatin1Char('/') + place + QLatin1Char('/') + name);
    candidates.removeDuplicates();
    return candidates;
}

SoundPlayer *SoundModule::player()
{
    if (!m_tried) {
        m_tried = true;
        load();
        if (!m_failure.isEmpty())
            qWarning().noquote() << m_failure;
    }
    return m_player.get();
}

void SoundModule::load()
{
    const QStringList candidates = m_candidates ? *m_candidates : programCandidates();
    QString path;
    for (const QString &candidate : candidates) {
        // The first file that exists decides: if it then fails to load, the later candidates are
        // not tried.
        if (QFileInfo(candidate).isFile()) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty()) {
        m_failure = QStringLiteral("Sounds cannot be played: the sound module is not installed "
                                   "(looked for ")
            + candidates.join(QStringLiteral(", ")) + QLatin1Char(')');
        return;
    }
    // Destroying a QLibrary does not unload its library, so the player's code stays in place after
    // this local object is gone.
    QLibrary library(path);
    if (!library.load()) {
        m_failure = QStringLiteral("Sounds cannot be played: the sound module did not load: ")
            + library.errorString();
        return;
    }
    const auto create = reinterpret_cast<SoundPlayerFactory>(library.resolve(soundPlayerEntry));
    if (!create) {
        m_failure = QStringLiteral("Sounds cannot be played: ") + path
            + QStringLiteral(" is no sound module of this program (it has no ")
            + QLatin1StringView(soundPlayerEntry) + QStringLiteral(")");
        return;
    }
    m_player.reset(create());
}

} // namespace sentrel
