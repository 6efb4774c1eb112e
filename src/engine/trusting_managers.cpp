/*
 * Hands out network access managers by certificate fingerprint and counts their users: the first
 * acquire makes one, later ones share it, and the last release removes it.
 */
#include "engine/trusting_managers.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>

namespace sentrel {

TrustingManagers::TrustingManagers(QNetworkAccessManager &shared)
    : QObject(&shared), m_shared(shared)
{
}

TrustingManagers &TrustingManagers::of(QNetworkAccessManager &shared)
{
    if (auto *found = shared.findChild<TrustingManagers *>(QString(), Qt::FindDirectChildrenOnly))
        return *found;
    return *new TrustingManagers(shared);
}

QNetworkAccessManager *TrustingManagers::acquire(const QString &fingerprint)
{
    // An unknown fingerprint gets an empty entry here, with no manager and no users.
    Held &held = m_held[fingerprint];
    if (!held.manager) {
        held.manager = new QNetworkAccessManager(this);
        // The proxy is taken over once, when the manager is made.
        held.manager->setProxy(m_shared.proxy());
    }
    ++held.users;
    return held.manager;
}

void TrustingManagers::release(const QString &fingerprint)
{
    const auto found = m_held.find(fingerprint);
    // A fingerprint without an entry is ignored; otherwise the count drops within this test.
    if (found == m_held.end() || --found->users > 0)
        return;
    // Later: the release may come from a handler of one of its replies.
    found->manager->deleteLater();
    m_held.erase(found);
}

} // namespace sentrel
