#include "ui/startup.h"

#include "base/program_directory.h"
#include "cli/command_line.h"
#include "engine/check_engine.h"
#include "store/instance_lock.h"
#include "store/password_key.h"
#include "store/store_error.h"
#include "ui/main_window/button_art.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/tray_icon.h"
#include "ui/startup_message.h"
#include "ui/widgets/message_box.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

namespace sentrel {

namespace {

// Without a display Qt aborts with a message about platform plugins that does
// not tell what is missing: this says it plainly, before Qt gets that far.
bool displayIsMissing(int argc, char *argv[])
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return false; // Qt is told where to draw
    return true;
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    return false;
#endif
}

// Says why this start cannot use its program directory, on stderr and in a box.
void refuse(const QString &message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    MessageBox::information(nullptr, message);
}

// One program per program directory. Answers 0 when this start holds it; else
// the copy that does is asked to come to the front, and the exit code.
int claimProgramDirectory(InstanceLock &instance)
{
    switch (instance.claim()) {
    case InstanceLock::Claim::Taken:
        return 0;
    case InstanceLock::Claim::HeldByAnother:
        instance.askHolderToShow();
        refuse(instance.alreadyRunningMessage());
        return InstanceLock::heldExitCode;
    case InstanceLock::Claim::Failed:
        break;
    }
    refuse(QStringLiteral("Sentrel cannot use its data:\n") + instance.errorString());
    return 1;
}

} // namespace

void setApplicationIdentity()
{
    // No display name: Qt would add it to every window title ("Site — ..."),
    // and the message boxes carry the application's title themselves.
    cli::setApplicationNames();
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(drawAppIcon(64))));
    QApplication::setDesktopFileName(QStringLiteral("sentrel"));
}

int runApplication(int argc, char *argv[])
{
    if (displayIsMissing(argc, argv)) {
        std::fputs("Sentrel needs a graphical display: none was found (DISPLAY and "
                   "WAYLAND_DISPLAY are unset).\nStart it in a desktop session.\n",
            stderr);
        return 1;
    }
    // SENTREL_QUIT_AFTER_START=1 closes the window as soon as it is open, which
    // ends the program as a user closing it would. The install check uses it to
    // start the installed program once with nobody at the screen.
    const bool quitAfterStart = qEnvironmentVariable("SENTREL_QUIT_AFTER_START") == u"1";

    QApplication app(argc, argv);
    setApplicationIdentity();

    if (quitAfterStart)
        MessageBox::setCloseAtOnce(true);

    // Qt has taken its own options (-platform ...); what is left is the program's.
    const cli::CommandLine command = cli::parseCommandLine(QApplication::arguments());
    if (command.action != cli::CommandLine::Action::Window) {
        std::fprintf(stderr, "sentrel: %s\n",
            (command.error.isEmpty() ? QStringLiteral("that option opens no window")
                                     : command.error)
                .toLocal8Bit()
                .constData());
        return cli::exitCannotRun;
    }
    const QString executableDirectory = QApplication::applicationDirPath();
    const QString programDirectory = command.dataDirectory.isEmpty()
        ? resolveProgramDirectory(executableDirectory)
        : prepareDataDirectory(command.dataDirectory, executableDirectory);
    if (programDirectory.isEmpty()) {
        refuse(QStringLiteral("The data directory %1 cannot be made.").arg(command.dataDirectory));
        return cli::exitCannotRun;
    }
    InstanceLock instance(programDirectory);
    if (const int refused = claimProgramDirectory(instance); refused != 0)
        return refused;
    std::unique_ptr<master> window;
    QObject::connect(&instance, &InstanceLock::showRequested, &app, [&window] {
        // A window ending for good stays hidden while its last alerts go out.
        if (!window || window->isEnding())
            return;
        window->showNormal();
        window->raise();
        window->activateWindow();
    });

    // The password key comes first (the secret store answers asynchronously);
    // the window opens once it is there.
    PasswordKeyLoader keyLoader;
    QObject::connect(&keyLoader, &PasswordKeyLoader::finished, &app,
        [&](const QByteArray &key, const QString &notice, const QString &error) {
            if (key.isEmpty()) {
                MessageBox::information(nullptr, error);
                QApplication::exit(1);
                return;
            }
            try {
                master::Setup setup;
                setup.programDirectory = programDirectory;
                setup.passwordKey = key;
                setup.startupNotice = notice;
                setup.dataDirectoryNamed = !command.dataDirectory.isEmpty()
                    && !isUsualProgramDirectory(programDirectory, executableDirectory);
                window = std::make_unique<master>(setup);
                // Closed to the tray the window is hidden, not gone: the program
                // ends when it closes for good.
                QApplication::setQuitOnLastWindowClosed(false);
                QObject::connect(
                    window.get(), &master::ended, &app, &QApplication::quit, Qt::QueuedConnection);
                window->showAtStart(command.minimized);
                if (command.startMonitoring)
                    window->engine().startChecking();
                if (quitAfterStart)
                    QTimer::singleShot(0, window.get(), &QWidget::close);
            } catch (const StoreError &failure) {
                MessageBox::information(nullptr, cannotOpenDataText(programDirectory, failure));
                QApplication::exit(1);
            }
        });
    keyLoader.start();
    const int code = QApplication::exec();
    window.reset();
    return code;
}

} // namespace sentrel
