#include "engine/site_request.h"

#include "engine/inet.h"
#include "store/m.h"

namespace sentrel {

HttpOperation httpOperation(m &store, qint16 idSite, const QString &method)
{
    HttpOperation operation;
    operation.verb = method.toUpper();
    if (operation.verb == QLatin1String("POST")) {
        operation.headers = QStringLiteral("Content-Type: application/x-www-form-urlencoded");
        operation.body = store.getPostVarsAsString(idSite).toLatin1();
    }
    return operation;
}

int requestTimeoutSeconds(m &store)
{
    // An empty or unusable setting would mean waiting for ever: the control's
    // own default applies instead.
    const int seconds = store.getControl(QStringLiteral("timeout")).toInt();
    return seconds > 0 ? seconds : Inet::defaultTimeoutSeconds;
}

} // namespace sentrel
