/*
 * Obtains the site password key through asynchronous steps on the event loop. start() arms a timer
 * and a secret store read; the read leads to a key, to storing a new one, or to the key file,
 * which the timer reaches as well. Timer and store jobs race, so each path ends in finish(), where
 * m_done lets the first result win and turns later callbacks into no-ops.
 */
#include "store/password_key.h"

#include "store/password_protector.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace sentrel {

namespace {

const QString keychainService = QStringLiteral("Sentrel");
const QString keychainEntry = QStringLiteral("site-password-key");
const QString keyFileName = QStringLiteral("password.key");

// An empty result means "no usable key", which callers test with isEmpty(). Trimming drops the
// newline that useKeyFile() writes after the base64 text; 32 key bytes make 44 characters of it.
QByteArray decodeKey(const QByteArray &stored)
{
    const QByteArray key = QByteArray::fromBase64(stored.trimmed());
    return key.size() == PasswordProtector::keySize ? key : QByteArray();
}

} // namespace

PasswordKeyLoader::PasswordKeyLoader(QObject *parent, int secretStoreWaitMs)
    : QObject(parent), m_waitMs(secretStoreWaitMs)
{
}

QString PasswordKeyLoader::keyFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(keyFileName);
}

void PasswordKeyLoader::start()
{
    // A secret store that never answers must not hold up the program.
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, &PasswordKeyLoader::useKeyFile);
    m_deadline->start(m_waitMs);

    auto *job = new QKeychain::ReadPasswordJob(keychainService, this);
    job->setKey(keychainEntry);
    connect(job, &QKeychain::Job::finished, this, [this, job] {
        const QKeychain::Error error = job->error();
        // A missing entry is kept apart from other errors: only a store that answered is offered a
        // new key, while a failing one leads to the key file.
        onKeychainRead(decodeKey(job->binaryData()), error == QKeychain::EntryNotFound,
            error != QKeychain::NoError && error != QKeychain::EntryNotFound);
    });
    job->start();
}

void PasswordKeyLoader::onKeychainRead(const QByteArray &key, bool notFound, bool failed)
{
    if (m_done)
        return;
    if (!key.isEmpty()) {
        finish(key, QString(), QString());
    } else if (failed) {
        useKeyFile();
    } else if (notFound && QFile::exists(keyFilePath())) {
        // Passwords saved while the secret store was away stay readable.
        useKeyFile();
    } else {
        storeNewKeyInKeychain();
    }
}

// The new key is announced only after the write job succeeds, since a key that was not stored
// would be gone at the next start. On failure it is dropped and the key file decides.
void PasswordKeyLoader::storeNewKeyInKeychain()
{
    const QByteArray key = PasswordProtector::generateKey();
    auto *job = new QKeychain::WritePasswordJob(keychainService, this);
    job->setKey(keychainEntry);
    job->setBinaryData(key.toBase64());
    connect(job, &QKeychain::Job::finished, this, [this, job, key] {
        if (m_done)
            return;
        if (job->error() == QKeychain::NoError)
            finish(key, QString(), QString());
        else
            useKeyFile();
    });
    job->start();
}

void PasswordKeyLoader::useKeyFile()
{
    if (m_done)
        return;
    const QString path = keyFilePath();
    const QString notice = QStringLiteral("No desktop secret store answered: site passwords are "
                                          "protected with the key in %1")
                               .arg(path);
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly)) {
        const QByteArray key = decodeKey(existing.readAll());
        if (!key.isEmpty()) {
            finish(key, notice, QString());
            return;
        }
        // A file that opens but does not decode is left in place and reported; a new key could not
        // open passwords protected under the old one.
        finish({}, QString(), QStringLiteral("The password key file %1 is damaged").arg(path));
        return;
    }

    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray key = PasswordProtector::generateKey();
    // QSaveFile writes to a temporary file and renames it on commit(), so an interrupted write
    // leaves no partial key under the final path.
    QSaveFile file(path);
    // The order matters: access is narrowed to the owner before the key bytes are written, and a
    // failure at one step skips the rest, commit() included.
    const bool written = file.open(QIODevice::WriteOnly)
        && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        && file.write(key.toBase64() + '\n') > 0 && file.commit();
    if (!written) {
        finish({}, QString(),
            QStringLiteral("The password key file %1 cannot be written: %2")
                .arg(path, file.errorString()));
        return;
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    finish(key, notice, QString());
}

void PasswordKeyLoader::finish(const QByteArray &key, const QString &notice, const QString &error)
{
    if (m_done)
        return;
    // Set before the signal goes out, so a slot that causes another call here cannot bring a
    // second emission.
    m_done = true;
    if (m_deadline)
        m_deadline->stop();
    Q_EMIT finished(key, notice, error);
}

} // namespace sentrel
