#include "engine/http_operation.h"

#include "store/store.h"

namespace sentrel {

HttpOperation httpOperation(m &store, const Site &site)
{
    HttpOperation operation;
    operation.verb = site.method.trimmed().toUpper();
    if (operation.verb == QLatin1String("POST")) {
        operation.headers = QStringLiteral("Content-Type: application/x-www-form-urlencoded");
        operation.body = store.getPostVarsAsString(site.id).toLatin1();
    }
    return operation;
}

} // namespace sentrel
