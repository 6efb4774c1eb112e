#pragma once

#include <QByteArray>
#include <QString>

namespace sentrel {
class m;
}

namespace sentrel::cli {

// Every site with idSite, url, method, active, interval, compareMode,
// comparePattern, compareTrim, downAfter, alertRecovery, alertRepeat, tags,
// the request's authKind, clientCert (the file's path), timeoutSeconds,
// followRedirects, expectStatus, useProxy and trustedCert, its POST
// variables, and hasPassword and hasClientCertPassWord: whether a password
// (or token) and a client certificate's passphrase are saved. No password,
// token, passphrase or key ever goes out, nor the request headers (which may
// carry a key). CSV has one postVars column, form-encoded; JSON is a list of
// objects with the POST variables as a list.
QByteArray exportCsv(m &store);
QByteArray exportJson(m &store);

// The export for a file name: JSON for ".json", else CSV.
QByteArray exportFor(const QString &fileName, m &store);
// Whether the name is one an export can be written to: ".csv", ".json", or
// "-" (CSV to standard output).
bool isExportName(const QString &fileName);

} // namespace sentrel::cli
