/*
 * Connects two callbacks of the check engine to the dispatch, choosing the send method by the kind
 * of alert and passing on the completion callback.
 */
#include "alerts/alert_wiring.h"

#include "alerts/alert_dispatch.h"
#include "engine/alert_policy.h"
#include "engine/check_engine.h"

namespace sentrel {

void sendAlertsThrough(CheckEngine &engine, AlertDispatch &alerts)
{
    // Exactly one branch runs, so done is moved once; a kind other than Recovered, Slow or Fast is
    // sent as a down alert.
    engine.setAlertSender([&alerts](const SiteAlert &alert, std::function<void()> done) {
        if (alert.kind == AlertKind::Recovered)
            alerts.sendRecovery(alert.idSite, downForText(alert), std::move(done));
        else if (alert.kind == AlertKind::Slow || alert.kind == AlertKind::Fast)
            alerts.sendSlowness(
                alert.idSite, alert.kind == AlertKind::Fast, alert.reason, std::move(done));
        else
            alerts.sendAlerts(alert.idSite, std::move(done), alert.reason, alert.downSince);
    });
    engine.setCertificateWarningSender([&alerts](qint16 idSite, int days, auto done) {
        alerts.sendCertificateWarning(idSite, days, std::move(done));
    });
}

} // namespace sentrel
