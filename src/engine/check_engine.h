#pragma once

#include "engine/alert_policy.h"
#include "engine/curl_multi.h"
#include "engine/request_pool.h"
#include "engine/run_state.h"
#include "store/check_result.h"
#include "store/site_record.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <array>
#include <functional>
#include <optional>

namespace sentrel {

class Inet;
class m;

// The check engine: the scheduler that counts down to the next due site, the
// check pass that fetches the due sites on up to five request slots and judges
// each page, and the run state. It runs on the event loop without a window;
// what the window shows is sent out as signals.
class CheckEngine : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxSockets = 5;
    // How long the checks wait after a failure to record or read their data.
    static constexpr int backOffSeconds = 60;

    CheckEngine(m &store, TransferSession session, QObject *parent = nullptr);
    ~CheckEngine() override;

    // Raises the alerts the site's policy asks for after a check (down, again
    // down, recovered) and calls done when they have gone out (a mail
    // conversation takes a while); the pass resumes then.
    using AlertSender = std::function<void(const SiteAlert &alert, std::function<void()> done)>;
    void setAlertSender(AlertSender sendAlerts);
    // Down alerts only, by site; a recovery is passed over.
    void setAlertSender(std::function<void(qint16 idSite, std::function<void()> done)> sendAlerts);
    // The same for alerts that are raised at once.
    void setAlertSender(std::function<void(qint16 idSite)> sendAlerts);
    // While muted (until the given UTC time; invalid: not muted) no alert goes
    // out and no site's turn is announced; checks, log and colours go on.
    void setMutedUntil(const QDateTime &untilUtc) { m_mutedUntil = untilUtc; }
    QDateTime mutedUntil() const { return m_mutedUntil; }
    bool isMuted() const;
    // Raises the alerts that an up site's certificate expires in days (at most
    // once a local day per site, while the certificate warning is set) and
    // calls done when they have gone out.
    using CertificateWarningSender
        = std::function<void(qint16 idSite, int days, std::function<void()> done)>;
    void setCertificateWarningSender(CertificateWarningSender sendWarning)
    {
        m_sendCertificateWarning = std::move(sendWarning);
    }
    // The width of the grid, which the progress bar of a pass spans.
    void setProgressTrackWidth(int width) { m_trackWidth = width; }

    // Run control.
    void startChecking();
    void stopChecking();
    void tmrCheckSitesTick();
    // A site was added, activated or edited: it may fall due before the count
    // runs out, so the next tick counts again from the store.
    void recomputeCountdown() { m_secondsLeft = 0; }
    static QString formatCountdown(qint32 seconds);
    // Shows a run state: says so to the window.
    void indicators(RunState state);
    bool isRunning() const { return m_isRunning; }
    bool isChecking() const { return m_isChecking; }
    qint32 secondsLeft() const { return m_secondsLeft; }
    QTimer &tmrCheckSites() { return m_tmrCheckSites; }
    QTimer &tmrInet() { return m_tmrInet; }

    // One pass: 0 = the active sites that are due, 1 = every active site.
    void checkSites(qint16 mode);
    // Cancels and destroys every request slot.
    void killAllSockets();
    // The sites of the current (or last) pass and its request slots.
    int siteCount() const { return static_cast<int>(m_entries.size()); }
    int socketCount() const { return m_socketCount; }
    // How many fetched pages the pass holds: those of requests that have
    // ended and whose results are not yet recorded. A recorded page is let go.
    int pagesHeld() const;

Q_SIGNALS:
    void statusText(const QString &text);
    void brighten(qint16 idSite, bool lighter);
    // A site's result is recorded and committed: the site with its state,
    // counters, time of last test and measures as recorded, for its grid row.
    void siteRowChanged(const Site &site);
    // A site's result is recorded (log row, status, counter): up, failing (too
    // few failed checks in a row to be down) or down, and the failure text of
    // its request, or for a page that came but did not pass the compare's
    // reason ("pattern not found: ..."); empty when up.
    void siteChecked(
        qint16 idSite, const QString &url, SiteCondition condition, const QString &failure);
    // A site went down or is up again after being down (kind Down or
    // Recovered), whatever its policy alerts; not while muted.
    void siteTurned(const SiteAlert &alert);
    void progressBarChanged(int width);
    // A pass begins over these sites, in the order it checks them (site order).
    void passStarted(const QList<qint16> &idSites);
    // The run state changed (or was shown again).
    void runStateChanged(RunState state);
    void runTimeRestarted();
    // A store or other failure the user should see; the pass ends cleanly.
    // Emitted once for a run of failures (until a pass succeeds again). The
    // checks wait backOffSeconds from the failure and retry by themselves,
    // whatever the receiver does meanwhile (an event loop may run under it).
    void failed(const QString &message);
    void passFinished();

private:
    enum class Phase { Idle, Launch, Drain };

    // The request pool, as the pass sees it; slots are numbered from 0.
    void initSockets(const QList<Site> &sites);
    QList<int> getAryFreeSockets() const;
    void saveSocketData(int slot);
    void testInetConnection();

    void pump();
    void pumpSoon();
    bool launch();
    // Finishes the pass when monitoring has been switched off; true then.
    bool finishedOnStop();
    void enterDrain();
    void drainIfAllFree();
    void finish();
    void startSite(int slot, int entry);
    void takeResult(int slot);
    // Records the result of the check of before; after is the site as the
    // check left it (its measures), to which the policy adds its state. record
    // writes the result with that state (counted: the check counts in success
    // or failure) and stamps after with its time and counters; recorded runs
    // once the alerts have gone out.
    SiteCondition recordResult(const Site &before, Site after, bool up, const QString &failure,
        const std::function<void(Site &after, bool counted)> &record,
        std::function<void()> recorded);
    void commitResult();
    // Sends the site's row out once the result's commit is done.
    void showRow(const Site &recorded);
    // Raises the certificate warning for an up site whose certificate expires
    // within the setting's days and that was not warned of today.
    void warnOfCertificate(const Site &site, const CheckMeasures &measures);
    void slotStateChanged(int slot, int state);
    void recordSlotFailure(int slot, int code, const QString &text);
    // Runs one step of the engine from the event loop: a failure ends the pass
    // under way and is reported, so no exception reaches the event loop.
    void guardPass(const std::function<void()> &step);
    void reportFailure(const QString &message);
    // True while the checks wait after a failure; says so on the status line.
    bool backingOff();
    void endBackOff();

    m &m_store;
    TransferSession m_session;
    AlertSender m_sendAlerts;
    QDateTime m_mutedUntil;
    CertificateWarningSender m_sendCertificateWarning;
    bool m_alertPending = false;
    std::optional<JudgedResult> m_judged; // the result being recorded, with its commit
    std::optional<Site> m_rowToShow; // the row of that result, sent out after its commit
    int m_trackWidth = 0;

    // Run state.
    bool m_isRunning = false;
    bool m_isChecking = false;
    qint32 m_secondsLeft = 0;
    QTimer m_tmrCheckSites;
    QTimer m_tmrInet;
    QTimer m_pumpTimer;

    // Failures: the failure waited out, when to retry.
    bool m_failing = false;
    QString m_failure;
    QDateTime m_retryAt;

    // The pass: its sites in site order, the next to start, the progress bar,
    // and the request slots, of which the first m_socketCount serve the pass.
    Phase m_phase = Phase::Idle;
    QList<PassEntry> m_entries;
    int m_next = 0;
    int m_unit = 0;
    int m_barWidth = 0;
    std::array<RequestSlot, maxSockets> m_slots;
    int m_socketCount = 0;
};

} // namespace sentrel
