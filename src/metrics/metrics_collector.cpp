/*
 * Keeps running figures in memory and joins them with the stored sites when a snapshot is asked
 * for. Signals from the engine and the alert dispatch feed the counters and the pass time. A
 * snapshot reads the site rows, looks up the counters by site id, and is a separate object that
 * later signals do not change.
 */
#include "metrics/metrics_collector.h"

#include "alerts/alert_dispatch.h"
#include "base/clock.h"
#include "engine/alert_policy.h"
#include "engine/check_engine.h"
#include "metrics/label_text.h"
#include "store/store.h"

namespace sentrel::metrics {

namespace {

// Whether the last check recorded for the site passed: a check that passes
// ends the run of failed checks, or, while a down site recovers, adds to its
// good checks in a row (a failed one ends those).
bool lastCheckPassed(const Site &site)
{
    // With failedChecks 3 and goodChecks 1 the last check passed; with 3 and 0 it failed. A site
    // never checked is ruled out first, as zero failed checks would read as a pass.
    return !neverChecked(site) && (site.failedChecks <= 0 || site.goodChecks > 0);
}

} // namespace

QByteArray MetricsCollector::labelsOf(const Site &site) const
{
    auto &[url, labels] = m_labels[site.id];
    // Built labels are never empty, so empty marks an entry that operator[] has just made.
    if (labels.isEmpty() || url != site.url) {
        url = site.url;
        labels = "site=\"" + QByteArray::number(site.id) + "\",url=\""
            + escapedLabelValue(publicUrl(site.url)) + '"';
    }
    return labels;
}

MetricsCollector::MetricsCollector(CheckEngine &engine, AlertDispatch *alerts, QObject *parent)
    : QObject(parent), m_engine(engine)
{
    connect(&engine, &CheckEngine::siteRowChanged, this, &MetricsCollector::countCheck);
    connect(&engine, &CheckEngine::passStarted, this, [this] { m_passClock.start(); });
    connect(&engine, &CheckEngine::passFinished, this, [this] {
        // A finish with no start seen leaves the pass time unset.
        if (m_passClock.isValid())
            m_passMs = m_passClock.elapsed();
    });
    if (alerts) {
        connect(alerts, &AlertDispatch::alertDelivered, this,
            [this](AlertChannel channel, bool sent) {
                // The channel's value is the index, so AlertChannel must keep to the order and
                // size of alertChannelNames.
                AlertCounts &counts = m_alerts[static_cast<size_t>(channel)];
                ++(sent ? counts.sent : counts.failed);
            });
    }
}

void MetricsCollector::countCheck(const Site &site)
{
    SiteFigures &figures = m_sites[site.id];
    ++(lastCheckPassed(site) ? figures.up : figures.down);
    figures.certExpiry = site.measures.certExpiry;
}

std::shared_ptr<const MetricsSnapshot> MetricsCollector::snapshot(m &store) const
{
    auto snapshot = std::make_shared<MetricsSnapshot>();
    const QList<Site> sites = store.dueSites(1);
    // A site inside a maintenance window is in that state, as the window shows it.
    const MaintenanceSchedule::Covered covered
        = m_engine.maintenance().coveredAt(store.clock().nowUtc());
    snapshot->sites.reserve(static_cast<size_t>(sites.size()));
    for (const Site &site : sites) {
        SiteSample sample;
        sample.labels = labelsOf(site);
        sample.condition
            = covered.contains(site.id) ? SiteCondition::Maintenance : conditionOf(site);
        sample.checked = !neverChecked(site);
        sample.lastCheckUp = lastCheckPassed(site);
        sample.responseMs = site.measures.responseMs;
        sample.httpStatus = site.measures.httpStatus.value_or(0);
        sample.lastCheckSeconds
            = site.lastChecked.isValid() ? site.lastChecked.toSecsSinceEpoch() : 0;
        // A site this process has not checked keeps zero counts and no expiry, even when the store
        // holds a last check for it; constFind adds no entry.
        if (const auto found = m_sites.constFind(site.id); found != m_sites.cend()) {
            sample.checksUp = found->up;
            sample.checksDown = found->down;
            sample.certExpiry = found->certExpiry;
        }
        snapshot->sites.push_back(std::move(sample));
    }
    snapshot->alerts = m_alerts;
    snapshot->monitoring = m_engine.isRunning();
    snapshot->passMs = m_passMs;
    return snapshot;
}

} // namespace sentrel::metrics
