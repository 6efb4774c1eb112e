#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace sentrel {
class m;
struct Site;
} // namespace sentrel

namespace sentrel::cli {

// The sites as a Prometheus file service-discovery list, for a fleet of probes
// elsewhere to check the same sites:
// [{"targets": ["<url>"], "labels": {"sentrel_site": "<idSite>"}}, ...]. An
// address loses the user name and password it may carry; a site without an
// address is left out.
QByteArray fileSdTargets(const QList<Site> &sites);

// --export-targets: the active sites' list written to path, whole or not at
// all ("-": standard output). Answers why it could not; empty when written.
QString exportTargets(m &store, const QString &path);

} // namespace sentrel::cli
