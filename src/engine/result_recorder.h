#pragma once

#include "engine/alert_policy.h"
#include "engine/held_alerts.h"
#include "engine/maintenance_schedule.h"
#include "store/check_result.h"
#include "store/site_record.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <functional>
#include <optional>

namespace sentrel {

class CheckEngine;
class m;

// The results of a pass, recorded one at a time in the order of their effects:
// the store judges the result and writes it with the state the site's alert
// policy gives it, in one commit; the alerts go out after that commit, and the
// certificate warning for an up site; the engine's signals say what happened.
// While a result's alerts go out the pass waits.
//
// Inside a maintenance window a check is recorded as one (counted nowhere)
// and raises no alert; a site found down there alerts when its window ends.
// A site whose parent (dependsOn) is down holds its down alerts, which go out
// when the parent is up again and the site still down; a parent checked in
// the same pass is waited for, and a site checked after its parent in the
// same pass raises that alert from its own check, once. Held alerts go out
// without holding up a pass.
class ResultRecorder
{
public:
    // Raises the alerts the site's policy asks for after a check and calls
    // done when they have gone out.
    using AlertSender = std::function<void(const SiteAlert &alert, std::function<void()> done)>;
    // Raises the alerts that an up site's certificate expires in days.
    using CertificateWarningSender
        = std::function<void(qint16 idSite, int days, std::function<void()> done)>;
    // Runs step from the event loop once a result's alerts have gone out, as a
    // step of the pass, which then resumes.
    using Resume = std::function<void(const std::function<void()> &step)>;

    ResultRecorder(CheckEngine &engine, m &store, Resume resume);

    void setAlertSender(AlertSender sendAlerts) { m_sendAlerts = std::move(sendAlerts); }
    void setCertificateWarningSender(CertificateWarningSender sendWarning)
    {
        m_sendCertificateWarning = std::move(sendWarning);
    }
    void setMutedUntil(const QDateTime &untilUtc) { m_mutedUntil = untilUtc; }
    QDateTime mutedUntil() const { return m_mutedUntil; }
    bool isMuted() const;

    // Records the result of a check of site; recorded runs once its alerts
    // have gone out (at once when none do).
    void record(const Site &site, CheckResult &&result, std::function<void()> recorded);
    // Records a check that could not tell, as this machine was offline: its
    // log row alone; the site's status, counters and alerts stay as they are.
    void recordInconclusive(const Site &site, CheckResult &&result);
    // True while a result's alerts go out.
    bool alertPending() const { return m_alertPending; }
    // The pass has ended: the alerts that still go out are waited for no more.
    void stopWaiting() { m_alertPending = false; }

    MaintenanceSchedule &maintenance() { return m_maintenance; }
    // A pass checks these sites: a site depending on one of them waits for
    // its result before its down alert goes out or is held.
    void passBegins(const QList<qint16> &idSites);
    // The pass has ended: what still waits for a parent's check is decided
    // by the parent's state as stored.
    void passEnded();
    // The down alerts held by a maintenance window that has ended go out.
    void releaseEndedWindows();
    const HeldAlerts &heldAlerts() const { return m_held; }

private:
    // Records the result of the check of before; after is the site as the
    // check left it (its measures), to which the policy adds its state. record
    // writes the result with that state (counted: the check counts in success
    // or failure) and stamps after with its time and counters; recorded runs
    // once the alerts have gone out.
    // Answers the site's condition by its policy; inMaintenance says whether
    // the check lay inside a maintenance window.
    SiteCondition recordResult(const Site &before, Site after, bool up, const QString &failure,
        bool inMaintenance, const std::function<void(Site &after, bool counted)> &record,
        std::function<void()> recorded);
    // What holds the site's down alert now, if anything.
    std::optional<HeldAlerts::Hold> holdFor(const Site &site, bool inMaintenance);
    bool parentDown(qint16 parent);
    // The held alerts go out, not waited for (while muted they stay owed:
    // the sites' next failed checks raise them).
    void release(const QList<HeldAlerts::Entry> &entries);
    // After a site's result: the alerts held on it go out when it is not down.
    void settleChildrenOf(qint16 parent, SiteCondition condition);
    void commitResult();
    // Sends the site's row out once the result's commit is done.
    void showRow(const Site &recorded);
    // Raises the certificate warning for an up site whose certificate expires
    // within the setting's days and that was not warned of today.
    void warnOfCertificate(const Site &site, const CheckMeasures &measures, bool inMaintenance);

    CheckEngine &m_engine;
    m &m_store;
    Resume m_resume;
    AlertSender m_sendAlerts;
    CertificateWarningSender m_sendCertificateWarning;
    QDateTime m_mutedUntil;
    bool m_alertPending = false;
    std::optional<JudgedResult> m_judged; // the result being recorded, with its commit
    std::optional<Site> m_rowToShow; // the row of that result, sent out after its commit
    MaintenanceSchedule m_maintenance;
    HeldAlerts m_held;
    QSet<qint16> m_unrecorded; // the sites of the pass whose results are not recorded yet
    QHash<qint16, bool> m_parentsDown; // whether a parent counts as down, as read in the pass
};

} // namespace sentrel
