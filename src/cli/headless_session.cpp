/*
 * Opens the store for a command in steps, each needing the one before: find the directory, lock
 * it, look for the database, load the password key, open the store. The key arrives by signal, so
 * open() returns before the outcome is known and the caller needs a running event loop. The
 * outcome goes to the ready or the failed callback. The session owns both store and lock, so it
 * must outlive whatever uses the store.
 */
#include "cli/headless_session.h"

#include "base/clock.h"
#include "base/program_directory.h"
#include "store/instance_lock.h"
#include "store/password_key.h"
#include "store/store.h"
#include "store/store_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace sentrel::cli {

HeadlessSession::HeadlessSession(const QString &dataDirectory, bool makesDatabase, QObject *parent)
    : QObject(parent), m_dataDirectory(dataDirectory), m_makesDatabase(makesDatabase)
{
}

HeadlessSession::~HeadlessSession()
{
    // The store closes before the lock on its directory goes.
    m_store.reset();
    m_lock.reset();
}

void HeadlessSession::open(
    std::function<void(m &store)> ready, std::function<void(const QString &)> failed)
{
    m_ready = std::move(ready);
    m_failed = std::move(failed);
    // Failures found inside open() are put off to the event loop, as the caller may not have
    // started it yet and could not end it from here. The reason is captured by copy because it is
    // used after open() has returned.
    const auto fail = [this](const QString &reason) {
        QTimer::singleShot(0, this, [this, reason] { m_failed(reason); });
    };

    const QString executableDirectory = QCoreApplication::applicationDirPath();
    m_programDirectory = m_dataDirectory.isEmpty()
        ? resolveProgramDirectory(executableDirectory)
        : prepareDataDirectory(m_dataDirectory, executableDirectory);
    if (m_programDirectory.isEmpty())
        return fail(QStringLiteral("The data directory %1 cannot be made.").arg(m_dataDirectory));

    // The same lock as the window's: never beside a running copy.
    m_lock = std::make_unique<InstanceLock>(m_programDirectory);
    // The claim comes before the look at the database, so nothing in the directory is relied on
    // while another copy may be changing it.
    switch (m_lock->claim()) {
    case InstanceLock::Claim::Taken:
        break;
    case InstanceLock::Claim::HeldByAnother:
        return fail(m_lock->alreadyRunningMessage());
    case InstanceLock::Claim::Failed:
        return fail(m_lock->errorString());
    }

    // A command never makes a database but the service: that is a first start.
    const QString database = QDir(m_programDirectory).filePath(m::databaseFileName);
    if (!m_makesDatabase && !QFileInfo(database).isFile())
        return fail(QStringLiteral("There is no database in %1.")
                        .arg(QDir::toNativeSeparators(m_programDirectory)));

    m_keyLoader = std::make_unique<PasswordKeyLoader>();
    // Connected before start(), so that the result cannot be missed. An empty key marks a failure,
    // and only then is the error text used.
    connect(m_keyLoader.get(), &PasswordKeyLoader::finished, this,
        [this](const QByteArray &key, const QString &, const QString &error) {
            if (key.isEmpty())
                m_failed(error);
            else
                openStore(key);
        });
    m_keyLoader->start();
}

void HeadlessSession::openStore(const QByteArray &key)
{
    try {
        m_store = std::make_unique<m>(m_programDirectory, PasswordProtector(key), Clock::system());
    } catch (const StoreError &failure) {
        m_failed(QStringLiteral("Sentrel cannot open its data: ") + failure.message());
        return;
    }
    // Stands outside the try block, so that a StoreError from the command itself is not reported
    // as a failure to open the data.
    m_ready(*m_store);
}

} // namespace sentrel::cli
