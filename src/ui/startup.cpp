#include "ui/startup.h"

#include "store/password_key.h"
#include "store/program_directory.h"
#include "store/store_error.h"
#include "ui/button_art.h"
#include "ui/master.h"
#include "ui/message_box.h"
#include "ui/startup_message.h"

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

} // namespace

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
    QApplication::setApplicationName(QStringLiteral("Sentrel"));
    QApplication::setOrganizationName(QStringLiteral("Sentrel"));
    QApplication::setApplicationDisplayName(MessageBox::title());
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(drawAppIcon(64))));
    QApplication::setDesktopFileName(QStringLiteral("sentrel"));

    const QString programDirectory = resolveProgramDirectory(QApplication::applicationDirPath());
    std::unique_ptr<master> window;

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
                window = std::make_unique<master>(setup);
                window->show();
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
