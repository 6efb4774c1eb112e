#pragma once

#include "base/site_state.h"
#include "cli/headless_engine.h"

#include <QHash>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace sentrel {
class ReportTimer;
class TurnNotices;
class m;
namespace metrics {
class MetricsService;
}
} // namespace sentrel

namespace sentrel::cli {

class UnixSignals;

// --serve: monitoring without a window, as Start runs it in the window (the
// scheduler, the engine, the alert policy, the alerts, the periodic report,
// the check log, maintenance windows, held and grouped alerts) and the
// metrics, until a stop signal. Each change of a site's state is one line on
// stderr, in the words of --check-now; so is this machine going offline
// ("OFFLINE <reason>", then "UNKNOWN ..." for each inconclusive check) and
// coming back, the checks resuming by themselves as in the window. SIGTERM
// and SIGINT wind it down: no further check starts, the checks in flight get
// stopGraceMs, every result that has come is committed, the alerts gathered
// into a group go out, and it ends with 0. SIGHUP reads the settings and the
// sites again.
class ServeCommand : public QObject
{
    Q_OBJECT
public:
    static constexpr int stopGraceMs = 5000;
    // However the wind-down goes, the service ends this long after the signal.
    static constexpr int stopDeadlineMs = 9000;
    static inline const QString onlineText = QStringLiteral("Online again: the checks resume.");

    explicit ServeCommand(m &store, QObject *parent = nullptr);
    ~ServeCommand() override;

    // Starts monitoring; done receives the exit code once it has stopped.
    void run(std::function<void(int exitCode)> done);

private:
    void onSignal(int number);
    void stop();
    void reload();
    // Sends the alerts still gathered and waits for those under way, then finishes.
    void finishAfterAlerts();
    void finish();
    // The states the sites stand in now, which each check is compared with.
    void readStates();
    void noteOffline(bool offline, const QString &reason);

    m &m_store;
    HeadlessEngine m_parts;
    std::unique_ptr<metrics::MetricsService> m_metrics;
    std::unique_ptr<ReportTimer> m_reportTimer;
    std::unique_ptr<UnixSignals> m_signals;
    TurnNotices *m_notices;
    QTimer m_reportTick;
    QTimer m_stopDeadline;
    QHash<qint16, SiteCondition> m_states;
    bool m_stopping = false;
    bool m_finished = false;
    std::function<void(int)> m_done;
};

} // namespace sentrel::cli
