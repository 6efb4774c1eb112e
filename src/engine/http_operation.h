#pragma once

#include <QByteArray>
#include <QString>

namespace sentrel {

class m;
struct Site;

// The operation, body and extra header text of a site's request: a POST sends
// the site's POST variables as a form body, anything else sends no body.
struct HttpOperation
{
    QString verb;
    QByteArray body;
    QString headers;
};

// The request for a site: its method trimmed and upper-cased, the body read
// from the store when the request is made.
HttpOperation httpOperation(m &store, const Site &site);

} // namespace sentrel
