/*
 * Turns the proxy setting into a route for each request. fromValues settles the setting once into
 * one of three results: no proxy, an error text, or an address for each of http and https with a
 * list of hosts that go direct. routeFor then only picks by scheme and asks bypasses about the
 * host. Both sides of that host comparison are brought to the same form, lower case and without
 * brackets, by hostsOf for the list and by bypasses for the host.
 */
#include "engine/proxy_config.h"

#include "store/settings.h"

#include <QHostAddress>
#include <QStringList>

namespace sentrel {

namespace {

const QString systemProxy = QStringLiteral("system");

QString fromEnvironment(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name)).trimmed();
}

// The first of the variables that is set, in the order given.
QString firstSet(const ProxyConfig::Environment &environment, std::initializer_list<const char *> names)
{
    // A variable that is set but blank counts as not set, since values arrive trimmed, and the
    // next name is tried.
    for (const char *name : names) {
        const QString value = environment(name);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// An address from the environment may leave out its scheme: then it is http.
QString withScheme(const QString &address)
{
    if (address.isEmpty() || address.contains(QStringLiteral("://")))
        return address;
    return QStringLiteral("http://") + address;
}

QStringList hostsOf(const QString &list)
{
    QStringList hosts;
    // For example, " .Example.com, [::1],," gives "example.com" and "::1": blanks, leading dots,
    // brackets and empty entries all go.
    for (QString host : list.split(u',', Qt::SkipEmptyParts)) {
        host = host.trimmed().toLower();
        while (host.startsWith(u'.'))
            host.remove(0, 1);
        if (host.startsWith(u'[') && host.endsWith(u']'))
            host = host.mid(1, host.size() - 2);
        if (!host.isEmpty())
            hosts.append(host);
    }
    return hosts;
}

} // namespace

QString ProxyRoute::shownAddress() const
{
    return QUrl(address).adjusted(QUrl::RemoveUserInfo).toString();
}

std::optional<QString> ProxyConfig::settingError(const QString &proxy)
{
    const QString text = proxy.trimmed();
    if (text.isEmpty() || text.compare(systemProxy, Qt::CaseInsensitive) == 0)
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("\"%1\" is not a proxy address such as http://proxy:3128").arg(text);
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")
        && scheme != QLatin1String("socks5h"))
        return QStringLiteral("a proxy address starts with http://, https:// or socks5h://");
    if (url.port() <= 0)
        return QStringLiteral("the proxy address names no port (http://proxy:3128)");
    if (!url.path().isEmpty() && url.path() != QLatin1String("/"))
        return QStringLiteral("a proxy address has no path");
    if (!url.userInfo().isEmpty())
        return QStringLiteral("the proxy's user name and password go in their own boxes");
    return std::nullopt;
}

ProxyConfig ProxyConfig::fromSettings(const Settings &settings, const Environment &environment)
{
    return fromValues(settings.proxy, settings.proxyUserName, settings.proxyPassWord,
        settings.noProxy, environment);
}

ProxyConfig ProxyConfig::fromValues(const QString &proxy, const QString &userName,
    const QString &password, const QString &noProxy, const Environment &environment)
{
    ProxyConfig config;
    const QString text = proxy.trimmed();
    if (text.isEmpty())
        return config;
    // Set before the address is checked, so a setting that cannot be used still differs from
    // having none.
    config.m_none = false;
    config.m_userName = userName;
    config.m_password = password;
    config.m_noProxy = hostsOf(noProxy);
    if (text.compare(systemProxy, Qt::CaseInsensitive) == 0) {
        // An empty function means the caller gave no environment of its own, so the process's
        // variables are read.
        const Environment read = environment ? environment : Environment(&fromEnvironment);
        // As curl reads them: http_proxy in lower case only (a CGI program's
        // HTTP_PROXY comes from its client), the others in either case.
        const QString all = firstSet(read, {"all_proxy", "ALL_PROXY"});
        config.m_httpProxy = withScheme(firstSet(read, {"http_proxy"}));
        config.m_httpsProxy = withScheme(firstSet(read, {"https_proxy", "HTTPS_PROXY"}));
        // all_proxy only fills a gap: with https_proxy and all_proxy set, https keeps its own
        // address and http takes the general one.
        if (config.m_httpProxy.isEmpty())
            config.m_httpProxy = withScheme(all);
        if (config.m_httpsProxy.isEmpty())
            config.m_httpsProxy = withScheme(all);
        // The environment's hosts are added to those of Setup, not put in their place; Setup's
        // user name and password also stay in force here.
        config.m_noProxy += hostsOf(firstSet(read, {"no_proxy", "NO_PROXY"}));
        return config;
    }
    if (std::optional<QString> error = settingError(text)) {
        config.m_error = QStringLiteral("The proxy of Setup cannot be used: ") + *error;
        return config;
    }
    config.m_httpProxy = config.m_httpsProxy = QUrl(text).adjusted(QUrl::StripTrailingSlash).toString();
    return config;
}

bool ProxyConfig::bypasses(const QString &host) const
{
    QString wanted = host.toLower();
    if (wanted.startsWith(u'[') && wanted.endsWith(u']'))
        wanted = wanted.mid(1, wanted.size() - 2);
    // A fully qualified name may end in a dot; without this "example.com." would miss the entry
    // "example.com".
    while (wanted.endsWith(u'.'))
        wanted.chop(1);
    const bool isAddress = !QHostAddress(wanted).isNull();
    for (const QString &entry : m_noProxy) {
        if (entry == QLatin1String("*") || entry == wanted)
            return true;
        // A domain covers its hosts; an address only itself.
        if (!isAddress && wanted.endsWith(u'.' + entry))
            return true;
    }
    return false;
}

ProxyRoute ProxyConfig::routeFor(const QUrl &url) const
{
    // A setting in error also yields a direct route, so a caller has to look at error() before
    // sending.
    if (m_none || m_error)
        return {};
    const QString scheme = url.scheme().toLower();
    const QString &address = scheme == QLatin1String("https") ? m_httpsProxy
        : scheme == QLatin1String("http")                     ? m_httpProxy
                                                               : QString();
    if (address.isEmpty() || bypasses(url.host()))
        return {};
    return {address, m_userName, m_password, m_noProxy.join(u',')};
}

} // namespace sentrel
