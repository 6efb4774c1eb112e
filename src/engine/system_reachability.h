#pragma once

#include "engine/reachability.h"

namespace sentrel {

// Reachability as the desktop's NetworkManager tells it, through Qt's
// QNetworkInformation and its NetworkManager backend (on the system bus).
// Connected to a network of any reach (the machine's own, a site's, the
// internet) is connected; where NetworkManager does not answer there is no
// backend and the state stays unknown.
class SystemReachability : public Reachability
{
    Q_OBJECT
public:
    // The backend's name in QNetworkInformation.
    static inline const QString backendName = QStringLiteral("networkmanager");

    explicit SystemReachability(QObject *parent = nullptr);
};

} // namespace sentrel
