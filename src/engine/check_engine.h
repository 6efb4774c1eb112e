#pragma once

#include "engine/alert_policy.h"
#include "engine/check_pass.h"
#include "engine/curl_multi.h"
#include "engine/failure_back_off.h"
#include "engine/network_watch.h"
#include "engine/run_state.h"
#include "engine/scheduler.h"
#include "engine/sleep_watch.h"
#include "store/site_record.h"

#include <QDBusConnection>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace sentrel {

class m;

// The check engine: the scheduler that counts down to the next due site, the
// check pass that fetches the due sites on up to five request slots and judges
// each page, and the run state. It runs on the event loop without a window;
// what the window shows is sent out as signals. It is the face of its parts:
// the Scheduler (run control), the CheckPass with its RequestPool and
// ResultRecorder, the FailureBackOff, the NetworkWatch (this machine offline)
// and the SleepWatch; they send its signals.
class CheckEngine : public QObject
{
    Q_OBJECT
public:
    static constexpr int maxSockets = RequestPool::maxSockets;
    // How long the checks wait after a failure to record or read their data.
    static constexpr int backOffSeconds = FailureBackOff::waitSeconds;

    CheckEngine(m &store, TransferSession session, QObject *parent = nullptr);
    ~CheckEngine() override;

    // Raises the alerts the site's policy asks for after a check (down, again
    // down, recovered) and calls done when they have gone out (a mail
    // conversation takes a while); the pass resumes then.
    using AlertSender = ResultRecorder::AlertSender;
    void setAlertSender(AlertSender sendAlerts);
    // Down alerts only, by site; a recovery is passed over.
    void setAlertSender(std::function<void(qint16 idSite, std::function<void()> done)> sendAlerts);
    // The same for alerts that are raised at once.
    void setAlertSender(std::function<void(qint16 idSite)> sendAlerts);
    // While muted (until the given UTC time; invalid: not muted) no alert goes
    // out and no site's turn is announced; checks, log and colours go on.
    void setMutedUntil(const QDateTime &untilUtc) { m_pass.recorder().setMutedUntil(untilUtc); }
    QDateTime mutedUntil() const { return m_pass.recorder().mutedUntil(); }
    bool isMuted() const { return m_pass.recorder().isMuted(); }
    // Raises the alerts that an up site's certificate expires in days (at most
    // once a local day per site, while the certificate warning is set) and
    // calls done when they have gone out.
    using CertificateWarningSender = ResultRecorder::CertificateWarningSender;
    void setCertificateWarningSender(CertificateWarningSender sendWarning)
    {
        m_pass.recorder().setCertificateWarningSender(std::move(sendWarning));
    }
    // The width of the grid, which the progress bar of a pass spans.
    void setProgressTrackWidth(int width) { m_pass.setProgressTrackWidth(width); }
    // The system's word on its network (the program's SystemReachability);
    // none, as at first: nothing is known of it.
    void setReachability(Reachability *reachability) { m_network.setReachability(reachability); }
    // Hears logind on bus (the system bus) say that the machine goes to sleep
    // and has woken; without it a sleep is noticed from the clocks alone.
    void watchSleep(const QDBusConnection &bus) { m_sleep.listen(bus); }
    bool isOffline() const { return m_network.isOffline(); }
    // The canary addresses are being asked.
    bool isAskingCanaries() const { return m_network.isAskingCanaries(); }
    QString offlineReason() const { return m_network.offlineReason(); }
    // The maintenance windows as the checks read them, in the local time zone
    // (the system's unless set): inside one a site's checks raise no alert.
    MaintenanceSchedule &maintenance() { return m_pass.recorder().maintenance(); }
    void setTimeZone(const QTimeZone &zone) { maintenance().setTimeZone(zone); }
    // The down alerts held for a maintenance window's end or a parent's recovery.
    const HeldAlerts &heldAlerts() const { return m_pass.recorder().heldAlerts(); }

    // Run control.
    void startChecking() { m_scheduler.startChecking(); }
    void stopChecking();
    // Monitoring off without losing a result that has come: no site starts
    // any more, the requests in flight get graceMs to end, and every result
    // that has come is recorded before the pass finishes (passFinished).
    // False when no pass is under way: there is nothing to wait for.
    bool windDown(int graceMs);
    // One tick: held alerts whose window has ended go out, then the countdown.
    void tmrCheckSitesTick();
    // A site was added, activated or edited: it may fall due before the count
    // runs out, so the next tick counts again from the store.
    void recomputeCountdown() { m_scheduler.recomputeCountdown(); }
    static QString formatCountdown(qint32 seconds) { return Scheduler::formatCountdown(seconds); }
    // Shows a run state: says so to the window.
    void indicators(RunState state) { Q_EMIT runStateChanged(state); }
    bool isRunning() const { return m_scheduler.isRunning(); }
    bool isChecking() const { return m_pass.isChecking(); }
    qint32 secondsLeft() const { return m_scheduler.secondsLeft(); }
    QTimer &tmrCheckSites() { return m_scheduler.tmrCheckSites(); }
    QTimer &tmrInet() { return m_pass.tmrInet(); }

    // One pass: 0 = the active sites that are due, 1 = every active site.
    void checkSites(qint16 mode) { m_pass.checkSites(mode); }
    // Check Now on chosen sites: a pass over them at once (inactive ones too);
    // false, checking nothing, while another pass runs.
    bool checkListed(const QList<qint16> &idSites) { return m_pass.checkListed(idSites); }
    // The pass under way ends, dropping what it has not recorded.
    void abandonPass() { m_pass.abandon(); }
    // Runs a step from the event loop: a failure ends the pass under way and
    // is reported, so no exception reaches the event loop.
    void guard(const std::function<void()> &step) { m_pass.guardPass(step); }
    // Cancels and destroys every request slot.
    void killAllSockets() { m_pass.pool().killAllSockets(); }
    // The sites of the current (or last) pass and its request slots.
    int siteCount() const { return m_pass.pool().siteCount(); }
    int socketCount() const { return m_pass.pool().socketCount(); }
    // How many fetched pages the pass holds: those of requests that have
    // ended and whose results are not yet recorded. A recorded page is let go.
    int pagesHeld() const { return m_pass.pool().pagesHeld(); }

Q_SIGNALS:
    void statusText(const QString &text);
    void brighten(qint16 idSite, bool lighter);
    // A site's result is recorded and committed: the site with its state,
    // counters, time of last test and measures as recorded, for its grid row.
    void siteRowChanged(const Site &site);
    // A site's result is recorded (log row, status, counter): up, slow,
    // failing (too few failed checks in a row to be down), down, recovering
    // (too few good checks in a row to be up again) or unknown (inconclusive:
    // this machine was offline; only its log row is written), and the failure
    // text of its request, or for a page that came but did not pass the
    // compare's reason ("pattern not found: ..."); empty when up or slow; and
    // how long the answer took (none when none came).
    void siteChecked(qint16 idSite, const QString &url, SiteCondition condition,
        const QString &failure, std::optional<qint64> responseMs);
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
    // This machine went offline (the reason in words: the system says so, or
    // no canary address answered), or is online again (reason empty).
    void offlineChanged(bool offline, const QString &reason);
    // The canary addresses were asked (in a pass, while offline, or after
    // waking), and one of them answered or none did.
    void canariesAsked(bool answered);

private:
    // Declared in the order they are made: each part gets the parts before it.
    FailureBackOff m_backOff;
    SleepWatch m_sleep;
    NetworkWatch m_network;
    Scheduler m_scheduler;
    CheckPass m_pass;
};

} // namespace sentrel
