#pragma once

#include <QByteArray>
#include <QString>

namespace sentrel {

class Inet;
class m;
struct Settings;
struct Site;

// The operation, body and extra header text of a site's request: a POST, PUT
// or PATCH sends the site's POST variables as a form body, anything else
// sends no body.
struct HttpOperation
{
    QString verb;
    QByteArray body;
    QString headers;
};

// The request for a site: its method trimmed and upper-cased, the body read
// from the store when the request is made.
HttpOperation httpOperation(m &store, const Site &site);

// Sets the transfer control up for the site's request (address, credentials
// or bearer token, trusted and client certificate, its headers, time-out,
// redirects and proxy) as checks and Load From Url send it; answers the
// operation to execute.
HttpOperation prepareSiteRequest(Inet &inet, m &store, const Site &site, const Settings &settings);

} // namespace sentrel
