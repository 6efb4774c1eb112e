#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace sentrel {

class SoundPlayer;

// The sound module, loaded with its Qt Multimedia on the first sound. Where it
// lies is fixed by the program: lib/sentrel beside the program's own bin
// directory (an installation, and build/app in the build tree), and for a
// program built in the build tree (tests, benchmarks) the build tree's
// lib/sentrel.
class SoundModule
{
public:
    // The program's own places, worked out when the module is first needed.
    SoundModule();
    // Only these files, in this order.
    explicit SoundModule(QStringList candidates);
    ~SoundModule();
    SoundModule(const SoundModule &) = delete;
    SoundModule &operator=(const SoundModule &) = delete;

    // The module's files this program looks for, in order.
    static QStringList programCandidates();

    // The player, the module loaded on the first call; nullptr when the module
    // cannot be loaded, which is then tried no more and failure() says why.
    SoundPlayer *player();
    // Why the module could not be loaded; empty while it could.
    QString failure() const { return m_failure; }

private:
    void load();

    std::optional<QStringList> m_candidates;
    bool m_tried = false;
    std::unique_ptr<SoundPlayer> m_player;
    QString m_failure;
};

} // namespace sentrel
