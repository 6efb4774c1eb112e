#pragma once

#include "base/site_state.h"

#include <QList>
#include <QString>

#include <optional>

namespace sentrel::cli {

// Exit codes of the monitoring-plugin convention, which --format nagios follows.
inline constexpr int pluginOk = 0;
inline constexpr int pluginWarning = 1;
inline constexpr int pluginCritical = 2;
inline constexpr int pluginUnknown = 3;

// A site as one check left it, for the summary.
struct CheckedSite
{
    qint16 idSite = 0;
    QString url;
    SiteCondition condition = SiteCondition::Up;
    std::optional<qint64> responseMs;
};

struct PluginOutput
{
    QString line;
    int exitCode = pluginUnknown;
};

// The one line of the monitoring-plugin convention for a pass, in site order:
// "SENTREL OK - 12 sites up", "SENTREL WARNING - 1 failing: <url>",
// "SENTREL CRITICAL - 2 down: <url>, <url>", then " | " and a figure
// 'site_<id>'=<seconds>s;;;0 for each site with a response time.
PluginOutput nagiosSummary(const QList<CheckedSite> &sites);
// "SENTREL UNKNOWN - <why the check could not run>".
PluginOutput nagiosUnknown(const QString &why);

} // namespace sentrel::cli
