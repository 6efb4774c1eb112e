/*
 * Feeds Qt's network information into the base class's state: the constructor checks the backend,
 * subscribes to its changes and then takes the present value.
 */
#include "engine/system_reachability.h"

#include <QNetworkInformation>

namespace sentrel {

namespace {

// A site on the local network can be reached without the internet, so Local and Site count as
// connected too.
Reachability::State stateOf(QNetworkInformation::Reachability reachability)
{
    switch (reachability) {
    case QNetworkInformation::Reachability::Disconnected:
        return Reachability::State::Disconnected;
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        return Reachability::State::Connected;
    case QNetworkInformation::Reachability::Unknown:
        break;
    }
    return Reachability::State::Unknown;
}

} // namespace

SystemReachability::SystemReachability(QObject *parent) : Reachability(parent)
{
    // Loaded once for the process; where NetworkManager is not on the system
    // bus, every attempt fails and the state stays unknown.
    if (!QNetworkInformation::loadBackendByName(backendName))
        return;
    const QNetworkInformation *information = QNetworkInformation::instance();
    // The instance is shared by the whole process, so its backend is compared by name before its
    // reports are used.
    if (!information || information->backendName() != backendName)
        return;
    setHasBackend(true);
    connect(information, &QNetworkInformation::reachabilityChanged, this,
        [this](
            QNetworkInformation::Reachability reachability) { setState(stateOf(reachability)); });
    // Without this first reading the state would wait for the next change to be reported.
    setState(stateOf(information->reachability()));
}

} // namespace sentrel
