/*
 * Asks Qt for the machine's name and address afresh at each call and keeps nothing, so a changed
 * network shows at the next call.
 */
#include "alerts/local_machine.h"

#include <QHostInfo>
#include <QNetworkInterface>

namespace sentrel {

QString localHostName()
{
    return QHostInfo::localHostName();
}

QString localIpAddress()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp)
            || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        // An interface with only IPv6 addresses yields nothing here and the search goes on to the
        // next, in the order Qt lists them.
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            const QHostAddress address = entry.ip();
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
                return address.toString();
        }
    }
    return QStringLiteral("127.0.0.1");
}

} // namespace sentrel
