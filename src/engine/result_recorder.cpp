// The recording of one result: the store judges it, the alert policy gives the
// site its state, the store writes both in one commit, and the alerts and the
// certificate warning go out after that commit. An up site whose certificate
// runs out within the set number of days raises its alerts once a local day.
#include "engine/result_recorder.h"

#include "base/clock.h"
#include "engine/check_engine.h"
#include "engine/mute.h"
#include "store/store.h"

#include <QPointer>
#include <QScopeGuard>

namespace sentrel {

ResultRecorder::ResultRecorder(CheckEngine &engine, m &store, Resume resume)
    : m_engine(engine), m_store(store), m_resume(std::move(resume)), m_maintenance(store)
{
}

bool ResultRecorder::isMuted() const
{
    return mute::isMuted(m_mutedUntil, m_store.clock().nowUtc());
}

void ResultRecorder::record(
    const Site &site, CheckResult &&result, std::function<void()> recorded)
{
    // The result goes whole into the store, which judges it and holds it, the
    // page included, in the one commit of its test and the record of its
    // result (status and counter); a site found down commits before its
    // alerts go out.
    m_parentsDown.remove(site.id);
    m_judged = m_store.judgeSite(site.id, std::move(result));
    const auto forgetResult = qScopeGuard([this] {
        m_judged.reset(); // rolled back when it did not commit
        m_rowToShow.reset(); // a result that did not commit shows nothing
    });
    const CheckResult &taken = m_judged->result();
    // The site as this result leaves it, for its grid row; the policy then adds its state.
    Site checked = site;
    checked.measures = taken.measures;
    const bool up = m_judged->verdict().up;
    // A page that came but does not pass is down for the compare's reason.
    const QString failure
        = up || !taken.errDescription.isEmpty() ? taken.errDescription : m_judged->verdict().reason;
    const bool inMaintenance = m_maintenance.covers(site.id, m_store.clock().nowUtc());
    // The page, the log row, the alert state and the counter are written
    // together, the site row in one update.
    const auto write = [this, inMaintenance](Site &after, bool counted) {
        m_store.recordCheck(*m_judged, &after, counted, inMaintenance);
    };
    const SiteCondition condition = recordResult(
        site, std::move(checked), up, failure, inMaintenance, write, std::move(recorded));
    // A down site has had its alerts; an up one may still be warned of.
    if (up && !m_alertPending)
        warnOfCertificate(site, taken.measures, inMaintenance);
    commitResult();
    settleChildrenOf(site.id, condition);
    Q_EMIT m_engine.siteChecked(site.id, site.url,
        inMaintenance ? SiteCondition::Maintenance : condition, failure, taken.measures.responseMs);
}

void ResultRecorder::recordInconclusive(const Site &site, CheckResult &&result)
{
    m_unrecorded.remove(site.id);
    m_parentsDown.remove(site.id);
    m_store.logInconclusive(
        site.id, site.url, result, m_maintenance.covers(site.id, m_store.clock().nowUtc()));
    // The site stands as it did: the alerts its children hold follow that.
    settleChildrenOf(site.id, conditionOf(site));
    Q_EMIT m_engine.siteChecked(
        site.id, site.url, SiteCondition::Unknown, result.errDescription, std::nullopt);
}

void ResultRecorder::commitResult()
{
    if (m_judged)
        m_judged->commit();
    if (m_rowToShow)
        Q_EMIT m_engine.siteRowChanged(*std::exchange(m_rowToShow, std::nullopt));
}

void ResultRecorder::showRow(const Site &recorded)
{
    // The window shows a result once it is on disk.
    if (m_judged && m_judged->isOpen())
        m_rowToShow = recorded;
    else
        Q_EMIT m_engine.siteRowChanged(recorded);
}

SiteCondition ResultRecorder::recordResult(const Site &before, Site after, bool up,
    const QString &failure, bool inMaintenance,
    const std::function<void(Site &after, bool counted)> &record, std::function<void()> recorded)
{
    const qint16 idSite = before.id;
    Q_EMIT m_engine.brighten(idSite, true);
    const QDateTime now = m_store.clock().nowUtc();
    const bool muted = isMuted();
    m_unrecorded.remove(idSite);
    AlertTrack track = trackOf(before);
    // What held the site's alert until now, and what would hold one now. An
    // alert whose hold is over is owed: this check raises it as due.
    const std::optional<HeldAlerts::Entry> held
        = m_held.find(idSite) ? std::optional(*m_held.find(idSite)) : std::nullopt;
    m_held.drop(idSite);
    const std::optional<HeldAlerts::Hold> holdNow = holdFor(before, inMaintenance);
    if (held && !holdNow)
        track.lastAlert = QDateTime();
    const QString reason = up ? QString() : failureReason(failure);
    const AlertPolicy policy = policyOf(before);
    const MaintenanceContext windows{
        inMaintenance, held && held->hold == HeldAlerts::Hold::Maintenance};
    PolicyOutcome outcome = applyAlertPolicy(
        policy, track, {up, after.measures.responseMs}, now, muted, reason, windows);
    const bool wasDown = track.down;
    const bool isDown = outcome.track.down; // a recovering site is down yet
    const bool downUnannounced = held && held->turned;
    const bool slowness = outcome.alert == AlertKind::Slow || outcome.alert == AlertKind::Fast;
    SiteAlert alert{idSite, before.url, outcome.alert, outcome.downSeconds, reason, wasDown,
        outcome.track.failingSince, after.measures.responseMs, policy.slowAfterMs};
    if (slowness)
        alert.reason = slowText(alert);
    if (!outcome.previousReason.isEmpty())
        alert.reason += QStringLiteral(" (was: ") + outcome.previousReason + QLatin1Char(')');
    // A down site under a hold keeps its alert for when the hold ends: inside
    // a window whatever the policy says (a site down when its window ends
    // alerts then), else the alert the policy raises, or the one held before.
    bool turnHeld = false;
    if (isDown && holdNow && !muted) {
        turnHeld = true;
        const bool turned = wasDown != isDown || downUnannounced;
        if (outcome.alert == AlertKind::Down || *holdNow == HeldAlerts::Hold::Maintenance) {
            SiteAlert kept = alert;
            kept.kind = AlertKind::Down;
            m_held.put({kept, *holdNow, before.dependsOn.value_or(0), turned});
            outcome.track.lastAlert = track.lastAlert; // not sent
            outcome.alert = AlertKind::None;
        } else if (held) {
            m_held.put(*held);
        }
    }
    // A hold that ended before this check (the parent up again earlier in the
    // pass, a window over) left its alert to it: a site down yet raises it
    // here, once. A failed check has it from the policy as due; a recovering
    // one raises the alert that was held.
    if (held && !holdNow && isDown && outcome.alert == AlertKind::None && !muted) {
        alert = held->alert;
        outcome.alert = AlertKind::Down;
        outcome.track.lastAlert = now;
    }
    recordOutcome(after, outcome);
    // The counter goes into the commit of the test and the status, before any
    // alert: a crash while alerts go out cannot leave it behind the log. A
    // failing site is not down yet, a recovering one not up yet, and a check
    // inside a window is for no count: they count in neither column.
    record(after,
        outcome.condition != SiteCondition::Failing
            && outcome.condition != SiteCondition::Recovering && !inMaintenance);
    auto rest = [this, idSite, after, recorded = std::move(recorded)] {
        Q_EMIT m_engine.brighten(idSite, false);
        showRow(after);
        recorded();
    };
    // A down whose turn a hold kept is announced now if the site is down yet,
    // never if it is up again.
    const bool turns = downUnannounced ? isDown : wasDown != isDown;
    if (!muted && !inMaintenance && !turnHeld && outcome.condition != SiteCondition::Failing
        && turns) {
        SiteAlert turnedAlert = alert;
        turnedAlert.kind = isDown ? AlertKind::Down : AlertKind::Recovered;
        Q_EMIT m_engine.siteTurned(turnedAlert);
    }
    alert.kind = outcome.alert;
    if (outcome.alert == AlertKind::None || !m_sendAlerts) {
        rest();
        return outcome.condition;
    }
    commitResult();
    m_alertPending = true;
    // The engine, and with it this recorder, may be gone when the alerts are.
    const QPointer<CheckEngine> alive(&m_engine);
    m_sendAlerts(alert, [this, alive, rest = std::move(rest)] {
        if (!alive || !m_alertPending)
            return;
        m_resume([&] {
            m_alertPending = false;
            rest();
        });
    });
    return outcome.condition;
}

std::optional<HeldAlerts::Hold> ResultRecorder::holdFor(const Site &site, bool inMaintenance)
{
    if (inMaintenance)
        return HeldAlerts::Hold::Maintenance;
    if (!site.dependsOn || *site.dependsOn == site.id)
        return std::nullopt;
    if (m_unrecorded.contains(*site.dependsOn))
        return HeldAlerts::Hold::AwaitingParent;
    if (parentDown(*site.dependsOn))
        return HeldAlerts::Hold::Parent;
    return std::nullopt;
}

bool ResultRecorder::parentDown(qint16 parent)
{
    // Many sites may depend on one: its row is read once for the pass, and
    // again only once its own result is recorded.
    if (const auto known = m_parentsDown.constFind(parent); known != m_parentsDown.cend())
        return *known;
    const std::optional<Site> stored = m_store.site(parent);
    const bool down = stored && countsAsDown(conditionOf(*stored)); // recovering is down yet
    m_parentsDown.insert(parent, down);
    return down;
}

void ResultRecorder::settleChildrenOf(qint16 parent, SiteCondition condition)
{
    if (m_held.isEmpty())
        return;
    if (countsAsDown(condition)) { // recovering is down yet
        m_held.holdAwaitingOn(parent);
        return;
    }
    // A child whose check in this pass is still to come raises its alert
    // from that check: released here as well, it would alert twice.
    m_held.leaveToOwnChecks(parent, m_unrecorded);
    release(m_held.takeWhere([parent](const HeldAlerts::Entry &entry) {
        return entry.hold != HeldAlerts::Hold::Maintenance
            && entry.hold != HeldAlerts::Hold::AwaitingOwnCheck && entry.parent == parent;
    }));
}

void ResultRecorder::passBegins(const QList<qint16> &idSites)
{
    m_unrecorded = QSet<qint16>(idSites.begin(), idSites.end());
    m_parentsDown.clear();
}

void ResultRecorder::passEnded()
{
    m_unrecorded.clear();
    const auto forgetParents = qScopeGuard([this] { m_parentsDown.clear(); });
    if (m_held.isEmpty())
        return;
    QSet<qint16> downParents;
    QList<HeldAlerts::Entry> toRelease;
    try {
        toRelease = m_held.takeWhere([this, &downParents](const HeldAlerts::Entry &entry) {
            // A child left to its own check that recorded none (it could not
            // tell, or the pass stopped) is decided here with the rest.
            if (entry.hold != HeldAlerts::Hold::AwaitingParent
                && entry.hold != HeldAlerts::Hold::AwaitingOwnCheck)
                return false;
            if (!parentDown(entry.parent))
                return true;
            downParents.insert(entry.parent);
            return false;
        });
    } catch (const std::exception &) {
        return; // the store fails: they wait for the sites' next checks
    }
    for (const qint16 parent : std::as_const(downParents))
        m_held.holdAwaitingOn(parent);
    release(toRelease);
}

void ResultRecorder::releaseEndedWindows()
{
    if (m_held.isEmpty())
        return;
    const QDateTime now = m_store.clock().nowUtc();
    release(m_held.takeWhere([this, &now](const HeldAlerts::Entry &entry) {
        return entry.hold == HeldAlerts::Hold::Maintenance
            && !m_maintenance.covers(entry.alert.idSite, now);
    }));
}

void ResultRecorder::release(const QList<HeldAlerts::Entry> &entries)
{
    if (entries.isEmpty() || isMuted())
        return;
    const QDateTime now = m_store.clock().nowUtc();
    for (const HeldAlerts::Entry &entry : entries) {
        try {
            m_store.setLastAlert(entry.alert.idSite, now);
        } catch (const std::exception &) {
            // The alert goes all the same; the repeat counts from an earlier one.
        }
        if (entry.turned)
            Q_EMIT m_engine.siteTurned(entry.alert);
        if (m_sendAlerts)
            m_sendAlerts(entry.alert, [] {});
    }
}

void ResultRecorder::warnOfCertificate(
    const Site &site, const CheckMeasures &measures, bool inMaintenance)
{
    // Plain http answers have no certificate: no settings are read for them.
    if (!m_sendCertificateWarning || isMuted() || inMaintenance || !measures.certDays
        || !certificateExpiresSoon(measures, m_store.settings().certWarnDays))
        return;
    const QDate today = m_store.clock().nowUtc().toLocalTime().date();
    if (site.certWarned == today)
        return;
    // Noted in the result's commit, before the alerts go out: a crash while
    // they do cannot raise them twice.
    m_store.setCertWarned(site.id, today);
    commitResult();
    m_alertPending = true;
    const QPointer<CheckEngine> alive(&m_engine);
    m_sendCertificateWarning(site.id, *measures.certDays, [this, alive] {
        if (!alive || !m_alertPending)
            return;
        m_resume([this] { m_alertPending = false; });
    });
}

} // namespace sentrel
