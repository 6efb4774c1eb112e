#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QTimer;

namespace sentrel {

// Finds the key that protects site passwords, without blocking the event loop:
// first in the desktop secret store (QtKeychain); where none answers, in a file
// readable only by the user in the per-user configuration directory. A new key
// is made on first use. finished() is emitted exactly once.
class PasswordKeyLoader : public QObject
{
    Q_OBJECT
public:
    // secretStoreWaitMs bounds how long a silent secret store is waited for.
    explicit PasswordKeyLoader(QObject *parent = nullptr, int secretStoreWaitMs = 10000);

    void start();

    // Where the fallback key file lives.
    static QString keyFilePath();

Q_SIGNALS:
    // key is empty when no key could be had at all; notice says where it came from
    // when that is worth telling the user (the key file), else it is empty.
    void finished(const QByteArray &key, const QString &notice, const QString &error);

private:
    void onKeychainRead(const QByteArray &key, bool notFound, bool failed);
    void useKeyFile();
    void storeNewKeyInKeychain();
    void finish(const QByteArray &key, const QString &notice, const QString &error);

    int m_waitMs;
    bool m_done = false;
    QPointer<QTimer> m_deadline;
};

} // namespace sentrel
