#include "ui/startup.h"

#include "store/password_key.h"
#include "store/program_directory.h"
#include "store/store_error.h"
#include "ui/button_art.h"
#include "ui/master.h"
#include "ui/message_box.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

#include <memory>

namespace sentrel {

int runApplication(int argc, char *argv[])
{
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
            } catch (const StoreError &failure) {
                MessageBox::information(
                    nullptr, QStringLiteral("Sentrel cannot open its data:\n") + failure.message());
                QApplication::exit(1);
            }
        });
    keyLoader.start();
    const int code = QApplication::exec();
    window.reset();
    return code;
}

} // namespace sentrel
