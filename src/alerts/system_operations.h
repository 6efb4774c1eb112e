#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace sentrel {

class SoundModule;

// What the alerts and the windows ask of the desktop: play a sound, start a
// program, open a URL or file with its application. Tests put a recorder here.
class SystemOperations
{
public:
    virtual ~SystemOperations() = default;
    // Starts playing a WAV file without waiting; false when it cannot be played
    // (missing, or not a playable WAV file).
    virtual bool playSound(const QString &wavPath) = 0;
    // Starts a program with its arguments, without a shell and without waiting.
    virtual bool startProgram(const QString &program, const QStringList &arguments) = 0;
    // Opens a URL (a file as a file: URL) in the application the desktop associates with it.
    virtual bool openUrl(const QUrl &url) = 0;
    // Why no sound can be played at all; empty when sounds can be (or it is not known).
    virtual QString soundFailure() const { return {}; }
};

// The real desktop: the sound module (Qt Multimedia, loaded on the first
// sound), QProcess and QDesktopServices.
class DesktopOperations : public SystemOperations
{
public:
    // Sounds through the program's own sound module.
    DesktopOperations();
    // Sounds through the sound module at the first of these files that exists.
    explicit DesktopOperations(const QStringList &soundModuleCandidates);
    ~DesktopOperations() override;
    DesktopOperations(const DesktopOperations &) = delete;
    DesktopOperations &operator=(const DesktopOperations &) = delete;
    bool playSound(const QString &wavPath) override;
    bool startProgram(const QString &program, const QStringList &arguments) override;
    bool openUrl(const QUrl &url) override;
    // Why no sound can be played (the sound module could not be loaded); empty
    // while sounds can be played.
    QString soundFailure() const override;

private:
    std::unique_ptr<SoundModule> m_sound;
};

} // namespace sentrel
