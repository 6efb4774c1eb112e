#include "engine/http_operation.h"

#include "engine/inet.h"
#include "engine/proxy_config.h"
#include "store/store.h"

#include <algorithm>

namespace sentrel {

HttpOperation httpOperation(m &store, const Site &site)
{
    HttpOperation operation;
    operation.verb = site.method.trimmed().toUpper();
    if (operation.verb == QLatin1String("POST") || operation.verb == QLatin1String("PUT")
        || operation.verb == QLatin1String("PATCH")) {
        operation.headers = QStringLiteral("Content-Type: application/x-www-form-urlencoded");
        operation.body = store.getPostVarsAsString(site.id).toLatin1();
    }
    return operation;
}

HttpOperation prepareSiteRequest(Inet &inet, m &store, const Site &site, const Settings &settings)
{
    inet.setRequestTimeout(site.request->timeoutSeconds > 0
            ? std::min(site.request->timeoutSeconds, Settings::maxTimeoutSeconds)
            : settings.timeoutSeconds());
    inet.setURL(site.url);
    // With a bearer token the password field holds the token, and no user name goes.
    inet.setUserName(site.bearer() ? QString() : site.userName);
    inet.setPassword(site.bearer() ? QString() : site.password);
    inet.setTrustedCertificate(site.trustedCert);
    Inet::Extras extras;
    extras.headers = site.request->headers;
    extras.bearerToken = site.bearer() ? site.password : QString();
    extras.clientCert = site.request->clientCert;
    extras.clientCertPassWord = site.request->clientCertPassWord;
    extras.followRedirects = site.request->followRedirects;
    extras.useProxy = site.request->useProxy;
    inet.setExtras(extras);
    inet.setProxy(ProxyConfig::fromSettings(settings));
    return httpOperation(store, site);
}

} // namespace sentrel
