#pragma once

#include <QByteArray>
#include <QString>

namespace sentrel {

class m;

// The operation, body and extra header text of a site's request: a POST sends
// the site's POST variables as a form body, anything else sends no body.
struct HttpOperation
{
    QString verb;
    QByteArray body;
    QString headers;
};

HttpOperation httpOperation(m &store, qint16 idSite, const QString &method);

// The request time-out from the settings, in whole seconds.
int requestTimeoutSeconds(m &store);

} // namespace sentrel
