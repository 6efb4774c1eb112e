#pragma once

#include "metrics/metrics_snapshot.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>

#include <memory>
#include <optional>

namespace sentrel {
class AlertDispatch;
class CheckEngine;
class m;
struct Site;
} // namespace sentrel

namespace sentrel::metrics {

// What the metrics know beyond the store: the checks and alerts of this
// process, the certificates' expiry its checks saw, how long the last pass
// took; and the snapshot of a scrape, which adds the active sites as the
// store holds them.
class MetricsCollector : public QObject
{
    Q_OBJECT
public:
    MetricsCollector(CheckEngine &engine, AlertDispatch *alerts, QObject *parent = nullptr);

    // The active sites of the store with the figures of this process, a site
    // inside a maintenance window in that state; reads the store, which may
    // raise StoreError.
    std::shared_ptr<const MetricsSnapshot> snapshot(m &store) const;

    // A recorded check of the site, as the engine sends its row out.
    void countCheck(const Site &site);

private:
    struct SiteFigures
    {
        quint64 up = 0;
        quint64 down = 0;
        std::optional<qint64> certExpiry;
    };

    // A site's labels for its address, made again only when the address changes.
    QByteArray labelsOf(const Site &site) const;

    CheckEngine &m_engine;
    QHash<qint16, SiteFigures> m_sites;
    mutable QHash<qint16, std::pair<QString, QByteArray>> m_labels; // by id: address, labels
    std::array<AlertCounts, alertChannelNames.size()> m_alerts{};
    QElapsedTimer m_passClock;
    std::optional<qint64> m_passMs;
};

} // namespace sentrel::metrics
