#pragma once

#include <QHash>
#include <QObject>
#include <QString>

class QNetworkAccessManager;

namespace sentrel {

// The network access managers of requests that trust a server certificate by
// its fingerprint, one per fingerprint. Qt Network (6.4) reuses a connection
// for every request to the same host and port, and once one request ignored a
// certificate's errors, the connections to that host and port let that
// certificate pass for every later request, of whatever site, also when they
// connect anew. So a request that trusts a certificate never runs on the
// manager the other sites share, and the shared one never ignores an error.
// The registry is a child of the shared manager; a trusting manager lives
// while a control holds it.
class TrustingManagers : public QObject
{
    Q_OBJECT
public:
    // The registry that belongs to the shared manager, made on first use.
    static TrustingManagers &of(QNetworkAccessManager &shared);

    // The manager for requests that trust fingerprint (canonical form); each
    // acquire is matched by one release.
    QNetworkAccessManager *acquire(const QString &fingerprint);
    void release(const QString &fingerprint);

private:
    explicit TrustingManagers(QNetworkAccessManager &shared);

    struct Held
    {
        QNetworkAccessManager *manager = nullptr;
        int users = 0;
    };
    QNetworkAccessManager &m_shared;
    QHash<QString, Held> m_held;
};

} // namespace sentrel
