/*
 * Ties the settings to the collector, the server and the metrics file. After every pass one read
 * of the settings drives first the address, then the file; a scrape in between takes its own
 * snapshot through the server's source. Problems of the server and of the file are remembered
 * apart, so one does not silence the other.
 */
#include "metrics/metrics_service.h"

#include "engine/check_engine.h"
#include "metrics/metrics_file.h"
#include "store/store.h"

namespace sentrel::metrics {

MetricsService::MetricsService(
    m &store, CheckEngine &engine, AlertDispatch *alerts, QObject *parent)
    : QObject(parent),
      m_store(store),
      m_collector(engine, alerts),
      m_server([this] { return snapshotOrNone(); })
{
    // One read of the settings serves the address and the file.
    connect(&engine, &CheckEngine::passFinished, this, [this] {
        Settings values;
        try {
            values = m_store.settings();
        } catch (const std::exception &error) {
            tell(m_serverProblem, QString::fromUtf8(error.what()));
            tell(m_fileProblem, QString::fromUtf8(error.what()));
            return;
        }
        listenAt(values.metricsListen.trimmed());
        writeFile(values.metricsFile.trimmed());
    });
}

// The server is declared after the collector and so destroyed first, while what its source calls
// still exists.
MetricsService::~MetricsService() = default;

std::shared_ptr<const MetricsSnapshot> MetricsService::snapshotOrNone()
{
    try {
        return m_collector.snapshot(m_store);
    } catch (const std::exception &error) { // the store cannot be read now
        tell(m_serverProblem, QString::fromUtf8(error.what()));
        // A null snapshot makes the connection answer 503.
        return nullptr;
    }
}

void MetricsService::tell(QString &lastSaid, const QString &problem)
{
    // An empty problem is remembered but not emitted, which arms the next report: the same text
    // twice, then empty, then the text again is said two times in all.
    if (problem == lastSaid)
        return;
    lastSaid = problem;
    if (!problem.isEmpty())
        Q_EMIT this->problem(problem);
}

void MetricsService::applySettings()
{
    QString listenText;
    try {
        listenText = m_store.settings().metricsListen.trimmed();
    } catch (const std::exception &error) {
        tell(m_serverProblem, QString::fromUtf8(error.what()));
        return;
    }
    listenAt(listenText);
}

void MetricsService::listenAt(const QString &listenText)
{
    // An unchanged address is left alone only while it is being listened at, so one that failed,
    // say for a port in use, is tried again after the next pass.
    if (listenText == m_listenText && (listenText.isEmpty() || m_server.isListening()))
        return;
    m_listenText = listenText;
    if (listenText.isEmpty()) {
        m_server.close();
        return;
    }
    if (!m_server.listen(parseListenAddress(listenText))) {
        tell(m_serverProblem, m_server.errorString());
        return;
    }
    tell(m_serverProblem, {});
    Q_EMIT listening(m_server.url());
}

void MetricsService::writeFile(const QString &path)
{
    if (path.isEmpty())
        return;
    try {
        // Checked before anything is written, since the finished metrics file would replace the
        // one at path.
        if (m_store.isStoreFile(path))
            return tell(m_fileProblem, QStringLiteral("The metrics file cannot be %1: it is Sentrel's data.")
                            .arg(path));
        const QString error = writeMetricsFile(path, m_collector.snapshot(m_store));
        tell(m_fileProblem, error.isEmpty()
                ? QString()
                : QStringLiteral("The metrics file %1 cannot be written: %2").arg(path, error));
    } catch (const std::exception &error) {
        tell(m_fileProblem, QString::fromUtf8(error.what()));
    }
}

} // namespace sentrel::metrics
