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
    : m_engine(engine), m_store(store), m_resume(std::move(resume))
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
    // The page, the log row, the alert state and the counter are written
    // together, the site row in one update.
    const auto write
        = [this](Site &after, bool counted) { m_store.recordCheck(*m_judged, &after, counted); };
    const SiteCondition condition
        = recordResult(site, std::move(checked), up, failure, write, std::move(recorded));
    // A down site has had its alerts; an up one may still be warned of.
    if (up && !m_alertPending)
        warnOfCertificate(site, taken.measures);
    commitResult();
    Q_EMIT m_engine.siteChecked(site.id, site.url, condition, failure);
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
    const QString &failure, const std::function<void(Site &after, bool counted)> &record,
    std::function<void()> recorded)
{
    const qint16 idSite = before.id;
    Q_EMIT m_engine.brighten(idSite, true);
    const bool muted = isMuted();
    const AlertTrack track = trackOf(before);
    const PolicyOutcome outcome
        = applyAlertPolicy(policyOf(before), track, up, m_store.clock().nowUtc(), muted);
    recordOutcome(after, outcome);
    // The counter goes into the commit of the test and the status, before any
    // alert: a crash while alerts go out cannot leave it behind the log. A
    // failing site is not down yet: it counts in neither column.
    record(after, outcome.condition != SiteCondition::Failing);
    auto rest = [this, idSite, after, recorded = std::move(recorded)] {
        Q_EMIT m_engine.brighten(idSite, false);
        showRow(after);
        recorded();
    };
    const bool wasDown = track.down;
    const bool isDown = outcome.condition == SiteCondition::Down;
    SiteAlert alert{idSite, before.url, outcome.alert, outcome.downSeconds,
        up ? QString() : failureReason(failure), wasDown};
    if (!muted && outcome.condition != SiteCondition::Failing && wasDown != isDown) {
        SiteAlert turned = alert;
        turned.kind = isDown ? AlertKind::Down : AlertKind::Recovered;
        Q_EMIT m_engine.siteTurned(turned);
    }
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

void ResultRecorder::warnOfCertificate(const Site &site, const CheckMeasures &measures)
{
    // Plain http answers have no certificate: no settings are read for them.
    if (!m_sendCertificateWarning || isMuted() || !measures.certDays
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
