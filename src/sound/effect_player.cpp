// The sound module: Qt Multimedia's QSoundEffect behind the SoundPlayer
// interface, built as a shared module that the program loads when it first
// plays a sound.

#include "sound/sound_player.h"

#include <QSoundEffect>
#include <QUrl>

#include <memory>
#include <type_traits>

namespace {

class EffectPlayer final : public sentrel::SoundPlayer
{
public:
    bool play(const QString &wavPath) override
    {
        auto effect = std::make_unique<QSoundEffect>();
        effect->setSource(QUrl::fromLocalFile(wavPath));
        if (effect->status() == QSoundEffect::Error)
            return false;
        effect->play();
        m_effect = std::move(effect); // keeps the sound alive while it plays
        return true;
    }

private:
    std::unique_ptr<QSoundEffect> m_effect;
};

} // namespace

extern "C" Q_DECL_EXPORT sentrel::SoundPlayer *sentrel_sound_player_v1()
{
    return new EffectPlayer;
}

static_assert(std::is_same_v<decltype(&sentrel_sound_player_v1), sentrel::SoundPlayerFactory>,
    "the entry point has the type the program calls it with");
