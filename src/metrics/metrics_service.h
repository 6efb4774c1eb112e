#pragma once

#include "metrics/metrics_collector.h"
#include "metrics/metrics_server.h"

#include <QObject>
#include <QString>

namespace sentrel {
class AlertDispatch;
class CheckEngine;
class m;
} // namespace sentrel

namespace sentrel::metrics {

// The metrics of a running Sentrel, window or service: served at the address
// of the metricsListen setting and written to the file of metricsFile after
// every pass; each is off while its setting is empty. The settings are read
// again after every pass and by applySettings (after Setup, on a reload).
class MetricsService : public QObject
{
    Q_OBJECT
public:
    MetricsService(m &store, CheckEngine &engine, AlertDispatch *alerts, QObject *parent = nullptr);
    ~MetricsService() override;

    // Listens at the address of the setting, anew when it changed; stops
    // listening when the setting is empty.
    void applySettings();

    // "http://127.0.0.1:9469/metrics" while listening; empty otherwise.
    QString url() const { return m_server.url(); }
    MetricsCollector &collector() { return m_collector; }

Q_SIGNALS:
    // Listening at url (said once for each new address).
    void listening(const QString &url);
    // Why an address cannot be listened at or the file cannot be written,
    // said once until the reason changes.
    void problem(const QString &text);

private:
    // Listens at the address, as applySettings does with the setting's.
    void listenAt(const QString &listenText);
    // Writes the metrics to the file at path; none when path is empty.
    void writeFile(const QString &path);
    std::shared_ptr<const MetricsSnapshot> snapshotOrNone();
    // Says a problem once, until the last one said in its place changes.
    void tell(QString &lastSaid, const QString &problem);

    m &m_store;
    MetricsCollector m_collector;
    MetricsServer m_server;
    QString m_listenText; // the setting the server was last set up from
    // The last problem said of the server, of the file.
    QString m_serverProblem;
    QString m_fileProblem;
};

} // namespace sentrel::metrics
