#pragma once

#include "alerts/system_operations.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <ostream>

namespace sentrel::test {

// The desktop as tests see it: every sound, program start and URL opening is
// recorded instead of done, and each call answers as the test set it.
class RecordingSystem : public SystemOperations
{
public:
    enum class Call { Sound, Program, Url };

    struct Program
    {
        QString program;
        QStringList arguments;

        friend bool operator==(const Program &, const Program &) = default;
        friend void PrintTo(const Program &p, std::ostream *os)
        {
            *os << '[' << p.program.toStdString();
            for (const QString &argument : p.arguments)
                *os << " | " << argument.toStdString();
            *os << ']';
        }
    };

    // What the calls answer.
    bool playSoundAnswer = true;
    bool startProgramAnswer = true;
    bool openUrlAnswer = true;
    // Runs as each call is recorded, to look at the world at that moment.
    std::function<void(Call)> onCall;

    // What was asked, in the order asked.
    QList<Call> calls;
    QStringList sounds;
    QList<Program> programs;
    QList<QUrl> urls;

    bool playSound(const QString &wavPath) override
    {
        sounds.append(wavPath);
        record(Call::Sound);
        return playSoundAnswer;
    }

    bool startProgram(const QString &program, const QStringList &arguments) override
    {
        programs.append({program, arguments});
        record(Call::Program);
        return startProgramAnswer;
    }

    bool openUrl(const QUrl &url) override
    {
        urls.append(url);
        record(Call::Url);
        return openUrlAnswer;
    }

private:
    void record(Call call)
    {
        calls.append(call);
        if (onCall)
            onCall(call);
    }
};

inline void PrintTo(RecordingSystem::Call call, std::ostream *os)
{
    switch (call) {
    case RecordingSystem::Call::Sound:
        *os << "Sound";
        break;
    case RecordingSystem::Call::Program:
        *os << "Program";
        break;
    case RecordingSystem::Call::Url:
        *os << "Url";
        break;
    }
}

} // namespace sentrel::test
