// The built program as its users start it: a process of its own on a data
// directory of its own, with its exit code and what it writes on stdout and
// stderr. Per-user files go to a scratch home, never the real user's.
#include "store/instance_lock.h"
#include "support/store_fixture.h"
#include "support/temp_program_dir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

constexpr int waitMs = 60000; // the program starts under the sanitizers

struct ProgramRun
{
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;

    // For failure messages.
    std::string text() const
    {
        return (finished ? "exit " + std::to_string(exitCode) : std::string("not finished"))
            + "; stdout: " + out.toStdString() + "; stderr: " + err.toStdString();
    }
};

class ProgramTest : public ::testing::Test
{
protected:
    // The environment of a user's session: with a display (offscreen) when the
    // window is to open, without any otherwise.
    QProcessEnvironment environment(bool display) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name :
            {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "SENTREL_QUIT_AFTER_START"})
            env.remove(QString::fromLatin1(name));
        const QString home = scratch.file(u"home"_s);
        QDir().mkpath(home + u"/runtime"_s);
        QFile::setPermissions(home + u"/runtime"_s,
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(u"HOME"_s, home);
        env.insert(u"XDG_DATA_HOME"_s, home + u"/.local/share"_s);
        env.insert(u"XDG_CONFIG_HOME"_s, home + u"/.config"_s);
        env.insert(u"XDG_CACHE_HOME"_s, home + u"/.cache"_s);
        env.insert(u"XDG_RUNTIME_DIR"_s, home + u"/runtime"_s);
        env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"disabled:"_s);
        if (display)
            env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        return env;
    }

    // The window, closed by itself as soon as it is open (and any message box
    // at start-up answered), as the install check starts it.
    QProcessEnvironment windowThatQuits() const
    {
        QProcessEnvironment env = environment(true);
        env.insert(u"SENTREL_QUIT_AFTER_START"_s, u"1"_s);
        return env;
    }

    std::unique_ptr<QProcess> start(
        const QString &program, const QStringList &arguments, const QProcessEnvironment &env) const
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setWorkingDirectory(scratch.path());
        process->start(program, arguments);
        return process;
    }

    // Runs the program to its end; the event loop serves the test's servers meanwhile.
    ProgramRun run(
        const QString &program, const QStringList &arguments, const QProcessEnvironment &env) const
    {
        const auto process = start(program, arguments, env);
        ProgramRun result;
        result.finished = process->waitForStarted(waitMs)
            && QTest::qWaitFor([&] { return process->state() == QProcess::NotRunning; }, waitMs);
        if (!result.finished)
            process->kill();
        process->waitForFinished(waitMs);
        result.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        result.out = QString::fromUtf8(process->readAllStandardOutput());
        result.err = QString::fromUtf8(process->readAllStandardError());
        return result;
    }

    // A copy of the program in a directory of its own, where it keeps its data.
    QString portableCopy() const
    {
        const QString copy = scratch.file(u"portable/sentrel"_s);
        QDir().mkpath(QFileInfo(copy).path());
        if (!QFile::exists(copy)) {
            EXPECT_TRUE(QFile::copy(QStringLiteral(SENTREL_PROGRAM), copy));
        }
        return copy;
    }

    TempProgramDir scratch;
};

TEST_F(ProgramTest, ASecondStartOnTheSameDataSaysSoAndEnds)
{
    const QString program = portableCopy();
    const QString data = QFileInfo(program).absolutePath();
    const auto first = start(program, {}, environment(true));
    ASSERT_TRUE(first->waitForStarted(waitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(data + u"/sentrel.db"_s); }, waitMs));

    const ProgramRun second = run(program, {}, windowThatQuits());
    EXPECT_TRUE(second.finished) << second.text();
    EXPECT_NE(second.exitCode, 0) << second.text();
    EXPECT_TRUE(second.err.contains(
        u"Sentrel is already running with the data in %1."_s.arg(QDir::toNativeSeparators(data))))
        << second.text();
    EXPECT_EQ(first->state(), QProcess::Running) << "the first copy ran on";

    // The first copy crashes: the next start takes its lock over.
    first->kill();
    first->waitForFinished(waitMs);
    const ProgramRun third = run(program, {}, windowThatQuits());
    EXPECT_EQ(third.exitCode, 0) << third.text();
}

} // namespace
} // namespace sentrel::test
