#include "ui/startup.h"

#include "store/clock.h"
#include "store/m.h"
#include "store/password_key.h"
#include "store/program_directory.h"
#include "store/store_error.h"
#include "ui/message_box.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

#include <memory>

namespace sentrel {

namespace {

// Holds what lives as long as the program: the store and its window.
struct Session
{
    std::unique_ptr<m> store;
    std::unique_ptr<QMainWindow> window;
};

void openSession(
    Session &session, const QString &programDirectory, const QByteArray &key, const QString &notice)
{
    session.store = std::make_unique<m>(programDirectory, PasswordProtector(key), Clock::system());
    session.store->setMessageHandler(
        [&session](const QString &text) { MessageBox::information(session.window.get(), text); });
    session.store->reIdpostVars();

    session.window = std::make_unique<QMainWindow>();
    session.window->setWindowTitle(MessageBox::title());
    auto *label = new QLabel(QStringLiteral("Data: %1").arg(session.store->databasePath()));
    label->setMargin(12);
    session.window->setCentralWidget(label);
    session.window->statusBar()->showMessage(
        notice.isEmpty() ? QStringLiteral("Ready ...") : notice);
    session.window->resize(640, 200);
    session.window->show();
}

} // namespace

int runApplication(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sentrel"));
    QApplication::setOrganizationName(QStringLiteral("Sentrel"));
    QApplication::setApplicationDisplayName(MessageBox::title());

    const QString programDirectory = resolveProgramDirectory(QApplication::applicationDirPath());
    Session session;

    PasswordKeyLoader keyLoader;
    QObject::connect(&keyLoader, &PasswordKeyLoader::finished, &app,
        [&](const QByteArray &key, const QString &notice, const QString &error) {
            if (key.isEmpty()) {
                MessageBox::information(nullptr, error);
                QApplication::exit(1);
                return;
            }
            try {
                openSession(session, programDirectory, key, notice);
            } catch (const StoreError &failure) {
                MessageBox::information(nullptr, failure.message());
                QApplication::exit(1);
            }
        });
    keyLoader.start();
    const int code = QApplication::exec();
    session.window.reset();
    session.store.reset();
    return code;
}

} // namespace sentrel
