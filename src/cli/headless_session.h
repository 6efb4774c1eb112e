#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace sentrel {
class InstanceLock;
class PasswordKeyLoader;
class m;
} // namespace sentrel

namespace sentrel::cli {

// What the commands without a window share with the window's start-up: the
// program directory (--data-dir or the usual one), its lock, the password key
// and the store, which must already hold a database (unless it is to be made).
class HeadlessSession : public QObject
{
    Q_OBJECT
public:
    // makesDatabase: a database that is missing is made (as the window's
    // first start makes it) rather than refused.
    explicit HeadlessSession(
        const QString &dataDirectory, bool makesDatabase = false, QObject *parent = nullptr);
    ~HeadlessSession() override;

    // Calls ready with the open store, or failed with the reason it cannot be
    // had (another copy running, no database, the database unreadable, no
    // password key); each from the event loop, once.
    void open(std::function<void(m &store)> ready, std::function<void(const QString &)> failed);

private:
    void openStore(const QByteArray &key);

    QString m_dataDirectory;
    bool m_makesDatabase = false;
    QString m_programDirectory;
    std::unique_ptr<InstanceLock> m_lock;
    std::unique_ptr<PasswordKeyLoader> m_keyLoader;
    std::unique_ptr<m> m_store;
    std::function<void(m &)> m_ready;
    std::function<void(const QString &)> m_failed;
};

} // namespace sentrel::cli
