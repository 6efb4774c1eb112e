#pragma once

#include "engine/alert_policy.h"
#include "store/check_result.h"
#include "store/site_record.h"

#include <QDateTime>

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
    // True while a result's alerts go out.
    bool alertPending() const { return m_alertPending; }
    // The pass has ended: the alerts that still go out are waited for no more.
    void stopWaiting() { m_alertPending = false; }

private:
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

    CheckEngine &m_engine;
    m &m_store;
    Resume m_resume;
    AlertSender m_sendAlerts;
    CertificateWarningSender m_sendCertificateWarning;
    QDateTime m_mutedUntil;
    bool m_alertPending = false;
    std::optional<JudgedResult> m_judged; // the result being recorded, with its commit
    std::optional<Site> m_rowToShow; // the row of that result, sent out after its commit
};

} // namespace sentrel
