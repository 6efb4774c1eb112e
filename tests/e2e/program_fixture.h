#pragma once
// The built program as its users start it: a process of its own on a data
// directory of its own, with its exit code and what it writes on stdout and
// stderr. Per-user files go to a scratch home, never the real user's.
#include "store/password_protector.h"
#include "store/store.h"
#include "support/store_fixture.h"
#include "support/temp_program_dir.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace sentrel::test {

using namespace Qt::Literals::StringLiterals;

// How one run of the program ended.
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
        const QString home = scratch.file(QStringLiteral("home"));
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
        result.finished = process->waitForStarted(programWaitMs)
            && QTest::qWaitFor([&] { return process->state() == QProcess::NotRunning; }, programWaitMs);
        if (!result.finished)
            process->kill();
        process->waitForFinished(programWaitMs);
        result.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
        result.out = QString::fromUtf8(process->readAllStandardOutput());
        result.err = QString::fromUtf8(process->readAllStandardError());
        return result;
    }

    // Runs the program with no display and no QT_QPA_PLATFORM, on the test's data.
    ProgramRun runHeadless(const QStringList &arguments) const
    {
        return run(QStringLiteral(SENTREL_PROGRAM),
            QStringList{u"--data-dir"_s, data.path()} + arguments, environment(false));
    }

    // The store on the test's data, while the program is not running on it.
    std::unique_ptr<m> openData()
    {
        return std::make_unique<m>(
            data.path(), PasswordProtector(PasswordProtector::generateKey()), clock);
    }

    QVariantList siteRow(m &store, qint16 idSite)
    {
        SqliteStatement row = store.connection().prepare(
            u"select status, success, failure, lastChecked <> ?,"
            " (select count(*) from log where log.idSite = sites.idSite)"
            " from sites where idSite = ?"_s,
            {QString::fromLatin1(neverCheckedText), idSite});
        QVariantList values;
        if (row.next())
            for (int c = 0; c < row.columnCount(); ++c)
                values << row.value(c);
        return values;
    }

    static constexpr const char *neverCheckedText = "2000-01-01 00:00:00";

    TempProgramDir scratch;
    TempProgramDir data;
    ManualClock clock{utcAt(u"2026-03-10 10:00:30"_s)};
};

} // namespace sentrel::test
