#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace sentrel {

struct Settings;

// The proxy a request takes: none, or an address with its credentials.
struct ProxyRoute
{
    QString address; // "http://host:port", "https://host:port", "socks5h://host:port"; empty: direct
    QString userName;
    QString password;
    QString noProxy; // the hosts and domains that go direct, comma-separated, for redirects

    bool isDirect() const { return address.isEmpty(); }
    // The address as it may be shown: without a user name and password that
    // an environment's address may carry.
    QString shownAddress() const;
};

// Setup's proxy as the requests use it: none, the environment's (as
// command-line tools read https_proxy, http_proxy, all_proxy and no_proxy),
// or one address; with the hosts and domains that go direct. Mail never uses it.
class ProxyConfig
{
public:
    // Reads the environment through this, so that tests can give one of their own.
    using Environment = std::function<QString(const char *name)>;

    ProxyConfig() = default;
    // With system, the environment is read now.
    static ProxyConfig fromSettings(const Settings &settings, const Environment &environment = {});
    static ProxyConfig fromValues(const QString &proxy, const QString &userName,
        const QString &password, const QString &noProxy, const Environment &environment = {});

    // Why a proxy setting cannot be used; none when it can (empty and
    // "system" among them).
    static std::optional<QString> settingError(const QString &proxy);

    // The route of a request for url: direct when no proxy is set, when the
    // host is one of the hosts that go direct, or for an address other than
    // http and https.
    ProxyRoute routeFor(const QUrl &url) const;
    // Whether the host goes direct by the hosts and domains of noProxy.
    bool bypasses(const QString &host) const;
    // The setting could not be used: the requests fail with this reason.
    const std::optional<QString> &error() const { return m_error; }
    bool isNone() const { return m_none; }

private:
    bool m_none = true;
    QString m_httpProxy; // for http addresses
    QString m_httpsProxy; // for https addresses
    QString m_userName;
    QString m_password;
    QStringList m_noProxy; // lower case, without a leading dot; "*" for all
    std::optional<QString> m_error;
};

} // namespace sentrel
