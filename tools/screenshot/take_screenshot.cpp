// Takes the README's screenshot: the main window monitoring a few sites served
// by a local test server. Run through tools/screenshot/take-screenshot, which
// starts it under Xvfb: sentrel-screenshot RESOURCES OUTPUT.png [CONTROL].
// With CONTROL (a control name such as imgStart) the keyboard focus is Tabbed
// there first, as a user without a mouse would. With CONTROL "tray" the whole
// screen is taken instead, with the tray icon (a tray host must be running)
// and the message it shows where no notification service is.
#include "base/clock.h"
#include "engine/check_engine.h"
#include "fresh_program_directory.h"
#include "store/password_protector.h"
#include "store/sqlite_connection.h"
#include "store/store.h"
#include "support/http_server.h"
#include "ui/main_window/main_window.h"
#include "ui/main_window/tray_icon.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace sentrel;

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(
            stderr, "usage: sentrel-screenshot RESOURCES_DIRECTORY OUTPUT.png [CONTROL]\n");
        return 2;
    }
    const QString resources = QString::fromLocal8Bit(argv[1]);
    const QString output = QString::fromLocal8Bit(argv[2]);
    const QString focused = argc == 4 ? QString::fromLocal8Bit(argv[3]) : QString();
    QTemporaryDir programDirectory;
    copyResources(resources, programDirectory);

    test::HttpServer server;
    server.setRoute(QStringLiteral("/shop"), 200, "<html>shop</html>");
    server.setRoute(QStringLiteral("/blog"), 200, "<html>blog</html>");
    {
        m store(programDirectory.path(), PasswordProtector(PasswordProtector::generateKey()),
            Clock::system());
        const QStringList paths{QStringLiteral("/shop"), QStringLiteral("/blog"),
            QStringLiteral("/status"), QStringLiteral("/archive")};
        for (const QString &path : paths) {
            const qint16 id = store.addSite();
            store.updateSites(id, server.url(path), QStringLiteral("get"),
                path != QStringLiteral("/archive"), 5, false, QString(), QString(), QString());
        }
        store.updateContentCompare(3, QStringLiteral("the status page as it was"));
        if (focused == QStringLiteral("tray")) {
            // A site that must fail three checks in a row before it is down: failing.
            const qint16 id = store.addSite();
            store.updateSites(id, server.url(QStringLiteral("/news")), QStringLiteral("get"), true,
                5, false, QString(), QString(), QString());
            store.updateContentCompare(id, QStringLiteral("the news as they were"));
            store.connection().run(
                QStringLiteral("update sites set downAfter = 3 where idSite = ?"), {id});
        }
    }

    master::Setup setup;
    setup.programDirectory = programDirectory.path();
    setup.passwordKey = PasswordProtector::generateKey();
    master window(setup);
    window.show();
    const bool tray = focused == QStringLiteral("tray");
    QObject::connect(&window.engine(), &CheckEngine::passFinished, &app, [&] {
        if (tray) {
            // The message a down site raises where the desktop has no notification service.
            window.trayIcon()->showMessage(
                QStringLiteral("Down: ") + server.url(QStringLiteral("/status")),
                QStringLiteral("content differs"));
            QTimer::singleShot(1500, &app, [&] {
                const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(output);
                QApplication::exit(saved && window.trayIcon()->isShown() ? 0 : 1);
            });
            return;
        }
        QTimer::singleShot(1500, &app, [&] {
            if (!focused.isEmpty()) {
                window.activateWindow();
                if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; }, 5000))
                    std::fprintf(stderr, "the window never became active\n");
                window.findChild<QWidget *>(QStringLiteral("imgLogoSmall"))
                    ->setFocus(Qt::TabFocusReason);
                for (int i = 0; i < 10 && QApplication::focusWidget()->objectName() != focused; ++i)
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                if (QApplication::focusWidget()->objectName() != focused) {
                    std::fprintf(stderr, "Tab never reached %s\n", qPrintable(focused));
                    QApplication::exit(4);
                    return;
                }
            }
            const bool saved = window.grab().save(output);
            QApplication::exit(saved ? 0 : 1);
        });
    });
    window.engine().startChecking();
    QTimer::singleShot(30000, &app, [] { QApplication::exit(3); });
    return QApplication::exec();
}
