// --serve: the engine of the window's Start, its alerts, report and metrics,
// without a window, until a stop signal winds it down.
#include "cli/serve_command.h"

#include "alerts/alert_dispatch.h"
#include "alerts/turn_notices.h"
#include "cli/command_line.h"
#include "cli/state_line.h"
#include "cli/unix_signals.h"
#include "engine/check_engine.h"
#include "engine/network_watch.h"
#include "metrics/label_text.h"
#include "metrics/metrics_service.h"
#include "report/report_timer.h"
#include "store/store.h"

#include <QDBusConnection>
#include <QDir>

#include <csignal>
#include <cstdio>

namespace sentrel::cli {

namespace {

void say(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

ServeCommand::ServeCommand(m &store, QObject *parent)
    : QObject(parent),
      m_store(store),
      m_parts(store),
      m_metrics(
          std::make_unique<metrics::MetricsService>(store, *m_parts.engine, m_parts.alerts.get())),
      m_reportTimer(std::make_unique<ReportTimer>(store)),
      // Shown only where a desktop session's notification service answers;
      // without a window to show, a notice offers no buttons.
      m_notices(new TurnNotices(store, store.clock(), nullptr, TurnNotices::Buttons::None, this))
{
    CheckEngine *engine = m_parts.engine.get();
    // This machine's sleep is followed, as in the window.
    engine->watchSleep(QDBusConnection::systemBus());
    connect(engine, &CheckEngine::siteChecked, this,
        [this](qint16 idSite, const QString &url, SiteCondition condition, const QString &failure,
            std::optional<qint64> responseMs) {
            // The journal keeps what is said: an address says it without its password.
            // An inconclusive check is said, and leaves the site's state as it was.
            if (condition == SiteCondition::Unknown) {
                say(stateLine(idSite, metrics::publicUrl(url), condition, failure));
                return;
            }
            if (m_states.value(idSite, SiteCondition::NotChecked) != condition)
                say(stateLine(idSite, metrics::publicUrl(url), condition, failure, responseMs));
            m_states.insert(idSite, condition);
        });
    connect(engine, &CheckEngine::offlineChanged, this, &ServeCommand::noteOffline);
    connect(engine, &CheckEngine::siteTurned, m_notices, &TurnNotices::notifyTurn);
    // Notifications count only where a desktop session's bus is there to take them.
    connect(m_notices, &TurnNotices::delivered, this, [this](bool taken) {
        if (m_parts.alerts && (taken || QDBusConnection::sessionBus().isConnected()))
            m_parts.alerts->reportDelivery(AlertChannel::Desktop, taken);
    });
    connect(engine, &CheckEngine::failed, this, [](const QString &message) { say(message); });
    // The metrics file has been written for the pass by then: it holds every result.
    connect(engine, &CheckEngine::passFinished, this, [this] {
        if (m_stopping)
            finishAfterAlerts();
    });
    connect(m_parts.alerts.get(), &AlertDispatch::mailFailed, this,
        [](const QString &text) { say(text); });
    connect(m_metrics.get(), &metrics::MetricsService::listening, this,
        [](const QString &url) { say(QStringLiteral("Metrics at ") + url); });
    connect(m_metrics.get(), &metrics::MetricsService::problem, this,
        [](const QString &text) { say(text); });

    m_reportTick.setInterval(60000);
    connect(&m_reportTick, &QTimer::timeout, this, [this] {
        m_reportTimer->tick(m_parts.engine->isRunning(), [](const QString &text) {
            if (text.startsWith(QLatin1String("Report Failed")))
                say(text);
        });
    });
    m_stopDeadline.setSingleShot(true);
    connect(&m_stopDeadline, &QTimer::timeout, this, &ServeCommand::finish);
}

ServeCommand::~ServeCommand()
{
    // In reverse order of start-up: the signals, then the engine and what it uses.
    m_signals.reset();
    m_reportTick.stop();
    m_metrics.reset();
    m_parts.close();
}

void ServeCommand::run(std::function<void(int)> done)
{
    m_done = std::move(done);
    m_signals = std::make_unique<UnixSignals>(std::initializer_list<int>{SIGTERM, SIGINT, SIGHUP});
    connect(m_signals.get(), &UnixSignals::received, this, &ServeCommand::onSignal);
    if (!m_signals->isWatching())
        say(QStringLiteral(
            "Stop and reload signals cannot be taken: they end the service at once."));
    if (const QString lost = m_store.unreadablePasswordsNotice(); !lost.isEmpty())
        say(lost);
    readStates();
    say(QStringLiteral("Sentrel is monitoring the sites of %1.")
            .arg(QDir::toNativeSeparators(m_store.programDirectory())));
    m_metrics->applySettings();
    m_reportTick.start();
    m_parts.engine->startChecking();
}

void ServeCommand::onSignal(int number)
{
    if (number == SIGHUP)
        reload();
    else
        stop();
}

void ServeCommand::stop()
{
    if (m_stopping)
        return;
    m_stopping = true;
    m_reportTick.stop();
    m_stopDeadline.start(stopDeadlineMs);
    if (m_parts.engine->windDown(stopGraceMs))
        say(QStringLiteral("Stopping once the checks under way have ended (%1 seconds at most).")
                .arg(stopGraceMs / 1000));
    else
        finishAfterAlerts();
}

void ServeCommand::reload()
{
    if (m_stopping)
        return;
    say(QStringLiteral("Reading the settings and the sites again."));
    readStates();
    // A site added or made due meanwhile is checked at the next tick.
    m_parts.engine->recomputeCountdown();
    m_metrics->applySettings();
}

void ServeCommand::finishAfterAlerts()
{
    // Alerts gathered into a group go out now rather than be lost with the
    // service, and every alert under way is waited for (the deadline holds).
    m_notices->stop();
    m_parts.alerts->sendGroupNow();
    m_parts.alerts->whenIdle([this] { finish(); });
}

void ServeCommand::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_stopDeadline.stop();
    say(QStringLiteral("Stopped."));
    m_done(exitSuccess);
}

void ServeCommand::readStates()
{
    try {
        m_states.clear();
        for (const Site &site : m_store.sites())
            m_states.insert(site.id, conditionOf(site));
    } catch (const std::exception &error) {
        say(QString::fromUtf8(error.what()));
    }
}

void ServeCommand::noteOffline(bool offline, const QString &reason)
{
    if (!offline) {
        say(onlineText);
        return;
    }
    say(QStringLiteral("OFFLINE ") + oneLine(reason));
    m_notices->notifyNote(NetworkWatch::offlineText, reason);
}

} // namespace sentrel::cli
