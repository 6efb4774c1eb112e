#include "metrics/listen_address.h"

namespace sentrel::metrics {

namespace {

ListenAddress refused(const QString &text, const QString &why)
{
    ListenAddress address;
    address.error = QStringLiteral("\"%1\" is no address to serve metrics at: %2").arg(text, why);
    return address;
}

} // namespace

bool ListenAddress::allInterfaces() const
{
    return host == QHostAddress::AnyIPv4 || host == QHostAddress::AnyIPv6
        || host == QHostAddress::Any;
}

ListenAddress parseListenAddress(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The last colon splits off the port, as an IPv6 host has colons of its own. A bare "::1" is
    // split into ":" and "1" and refused for the colon left in its host.
    const qsizetype colon = trimmed.lastIndexOf(u':');
    if (colon < 0)
        return refused(text, QStringLiteral("it needs a port, as in 127.0.0.1:9469"));
    QString host = trimmed.left(colon);
    const QString portText = trimmed.mid(colon + 1);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    else if (host.contains(u':'))
        return refused(text, QStringLiteral("an IPv6 address goes in brackets, as in [::1]:9469"));
    if (host.isEmpty())
        return refused(text,
            QStringLiteral("it needs a host: 127.0.0.1:9469 for this machine alone, or "
                           "0.0.0.0:9469 for every network it is on"));
    bool numeric = false;
    const uint port = portText.toUInt(&numeric);
    // toUInt() accepts a leading "+", so that is refused separately; an empty port is not numeric,
    // and 0 passes.
    if (!numeric || port > 65535 || portText.startsWith(u'+'))
        return refused(text, QStringLiteral("the port must be a number from 0 to 65535"));
    ListenAddress address;
    address.port = static_cast<quint16>(port);
    // The one name taken, as IPv4 loopback and without a lookup. An address with a scope, such as
    // fe80::1%eth0, is refused below.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        address.host = QHostAddress(QHostAddress::LocalHost);
    else if (!address.host.setAddress(host) || !address.host.scopeId().isEmpty())
        return refused(text, QStringLiteral("the host must be an IP address of this machine"));
    return address;
}

QString hostAndPort(const QHostAddress &host, quint16 port)
{
    const QString name = host.protocol() == QAbstractSocket::IPv6Protocol
        ? QLatin1Char('[') + host.toString() + QLatin1Char(']')
        : host.toString();
    return name + QLatin1Char(':') + QString::number(port);
}

} // namespace sentrel::metrics
