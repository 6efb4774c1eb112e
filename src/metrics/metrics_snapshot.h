#pragma once

#include "base/site_state.h"

#include <QByteArray>

#include <array>
#include <optional>
#include <vector>

namespace sentrel::metrics {

// One active site as the metrics show it.
struct SiteSample
{
    QByteArray labels; // site="<idSite>",url="<address>", escaped
    SiteCondition condition = SiteCondition::NotChecked;
    bool checked = false; // a check of it is recorded
    bool lastCheckUp = false;
    std::optional<qint64> responseMs; // none where the last check got no answer
    int httpStatus = 0; // of the last check's final answer; 0 when none came
    std::optional<qint64> certExpiry; // Unix seconds, known from a check of this process
    qint64 lastCheckSeconds = 0; // Unix seconds of the last check
    quint64 checksUp = 0; // checks of this process, by their result
    quint64 checksDown = 0;
};

// The channels of an alert, in the order the metrics list them.
inline constexpr std::array<const char *, 4> alertChannelNames{
    "mail", "sound", "program", "desktop"};

struct AlertCounts
{
    quint64 sent = 0;
    quint64 failed = 0;
};

// What one scrape (or one metrics file) shows: the active sites in id order
// and the figures of the process.
struct MetricsSnapshot
{
    std::vector<SiteSample> sites;
    std::array<AlertCounts, alertChannelNames.size()> alerts{};
    bool monitoring = false;
    std::optional<qint64> passMs; // the last finished pass's duration
};

} // namespace sentrel::metrics
