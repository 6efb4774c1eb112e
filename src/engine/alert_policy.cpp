#include "engine/alert_policy.h"

#include <QStringList>
#include <QTimeZone>

#include <algorithm>

namespace sentrel {

namespace {

// The count is stored as a 16-bit number; beyond that a run of failures is just long.
constexpr int maxFailedChecks = 32767;

bool answerIsSlow(const AlertPolicy &policy, const CheckedAnswer &check)
{
    return policy.slowAfterMs > 0 && check.responseMs && *check.responseMs > policy.slowAfterMs;
}

// A check whose page passed: a down site is recovering until enough good
// checks in a row make it up again; an up one is up or slow.
PolicyOutcome answered(const AlertPolicy &policy, const AlertTrack &before,
    const CheckedAnswer &check, const QDateTime &nowUtc, bool muted,
    const MaintenanceContext &windows)
{
    PolicyOutcome outcome;
    bool recoveryAlerts = false; // the policy alerts this recovery, said or kept quiet
    if (before.down) {
        const int goodChecks = std::min(before.goodChecks + 1, maxFailedChecks);
        if (goodChecks < std::max(policy.upAfter, 1)) {
            // Still down as far as counters and alerts go: the recovery waits.
            outcome.condition = SiteCondition::Recovering;
            outcome.track = before;
            outcome.track.goodChecks = goodChecks;
            outcome.track.lastReason.clear();
            return outcome;
        }
        if (before.failingSince.isValid())
            outcome.downSeconds = std::max<qint64>(0, before.failingSince.secsTo(nowUtc));
        recoveryAlerts = policy.alertRecovery && !muted;
        if (recoveryAlerts && !windows.inMaintenance && !windows.downHeldByWindow)
            outcome.alert = AlertKind::Recovered;
    }
    // A fresh track: no failures, no alert yet; only how fast the site answers
    // goes on. A recovery alert says more than that the speed changed.
    outcome.track.slow = answerIsSlow(policy, check);
    outcome.condition = outcome.track.slow ? SiteCondition::Slow : SiteCondition::Up;
    if (!recoveryAlerts && !windows.inMaintenance && policy.alertSlow && policy.slowAfterMs > 0
        && !muted && outcome.track.slow != before.slow)
        outcome.alert = outcome.track.slow ? AlertKind::Slow : AlertKind::Fast;
    return outcome;
}

} // namespace

PolicyOutcome applyAlertPolicy(const AlertPolicy &policy, const AlertTrack &before, bool checkUp,
    const QDateTime &nowUtc, bool muted, const QString &reason)
{
    return applyAlertPolicy(policy, before, CheckedAnswer{checkUp, {}}, nowUtc, muted, reason);
}

PolicyOutcome applyAlertPolicy(const AlertPolicy &policy, const AlertTrack &before,
    const CheckedAnswer &check, const QDateTime &nowUtc, bool muted, const QString &reason,
    const MaintenanceContext &windows)
{
    if (check.up)
        return answered(policy, before, check, nowUtc, muted, windows);

    PolicyOutcome outcome;
    outcome.track = before;
    AlertTrack &track = outcome.track;
    track.goodChecks = 0; // a recovering site is down again
    track.failedChecks = std::min(before.failedChecks + 1, maxFailedChecks);
    if (!track.failingSince.isValid())
        track.failingSince = nowUtc;
    track.lastReason = reason;
    if (!before.down && track.failedChecks < std::max(policy.downAfter, 1)) {
        outcome.condition = SiteCondition::Failing;
        return outcome;
    }
    outcome.condition = SiteCondition::Down;
    track.down = true;
    const qint64 repeatSeconds = qint64(std::max(policy.alertRepeat, 0)) * 60;
    const bool newError = policy.alertNewError && before.down && !before.lastReason.isEmpty()
        && reason != before.lastReason;
    const bool due = !before.down || repeatSeconds == 0 || !before.lastAlert.isValid()
        || before.lastAlert.secsTo(nowUtc) >= repeatSeconds || newError;
    if (due && !muted) {
        outcome.alert = AlertKind::Down;
        track.lastAlert = nowUtc;
        if (newError)
            outcome.previousReason = before.lastReason;
    }
    return outcome;
}

AlertPolicy policyOf(const Site &site)
{
    return {site.downAfter, site.alertRecovery, site.alertRepeat, site.upAfter, site.slowAfterMs,
        site.alertSlow, site.alertNewError};
}

bool neverChecked(const Site &site)
{
    // A new site starts with this time of its last check (and status false).
    static const QDateTime newSiteChecked(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc());
    return site.failedChecks <= 0 && !(site.lastChecked > newSiteChecked);
}

SiteCondition conditionOf(const Site &site)
{
    // A failing site (its checks fail, too few times in a row to count as
    // down) keeps status up and has a count of failed checks.
    if (!site.status) {
        if (neverChecked(site))
            return SiteCondition::NotChecked;
        return site.goodChecks > 0 ? SiteCondition::Recovering : SiteCondition::Down;
    }
    if (site.failedChecks > 0)
        return SiteCondition::Failing;
    return site.slow && site.slowAfterMs > 0 ? SiteCondition::Slow : SiteCondition::Up;
}

bool countsAsDown(SiteCondition condition)
{
    return condition == SiteCondition::Down || condition == SiteCondition::Recovering;
}

AlertTrack trackOf(const Site &site)
{
    // A new site starts with status false and has never been checked: it is not down.
    AlertTrack track;
    track.down = !site.status && !neverChecked(site);
    track.failedChecks = std::max<int>(site.failedChecks, 0);
    track.failingSince = site.failingSince;
    track.lastAlert = site.lastAlert;
    track.goodChecks = std::max<int>(site.goodChecks, 0);
    track.slow = site.slow;
    track.lastReason = site.lastFailure;
    return track;
}

void recordOutcome(Site &site, const PolicyOutcome &outcome)
{
    site.status = !outcome.track.down;
    site.failedChecks = static_cast<qint16>(outcome.track.failedChecks);
    site.failingSince = outcome.track.failingSince;
    site.lastAlert = outcome.track.lastAlert;
    site.goodChecks = static_cast<qint16>(outcome.track.goodChecks);
    site.slow = outcome.track.slow;
    site.lastFailure = outcome.track.lastReason;
}

QString failureReason(const QString &requestFailure)
{
    return requestFailure.isEmpty() ? QStringLiteral("content differs") : requestFailure;
}

QString downForText(const SiteAlert &alert)
{
    return alert.downSeconds < 0 ? QString() : describeDuration(alert.downSeconds);
}

QString slowText(const SiteAlert &alert)
{
    const QString answered = QStringLiteral("answered in %1 ms").arg(alert.responseMs.value_or(0));
    return alert.kind == AlertKind::Fast
        ? answered + QStringLiteral(", within %1 ms again").arg(alert.slowAfterMs)
        : answered + QStringLiteral(", slower than %1 ms").arg(alert.slowAfterMs);
}

QString describeDuration(qint64 seconds)
{
    seconds = std::max<qint64>(seconds, 0);
    const auto part = [](qint64 count, const char *unit) -> QString {
        return QString::number(count) + QLatin1Char(' ') + QLatin1String(unit)
            + (count == 1 ? QString() : QStringLiteral("s"));
    };
    if (seconds < 60)
        return part(seconds, "second");
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return part(minutes, "minute");
    const qint64 hours = minutes / 60;
    QStringList parts;
    if (hours < 24) {
        parts << part(hours, "hour");
        if (minutes % 60)
            parts << part(minutes % 60, "minute");
    } else {
        // From one day on the minutes are dropped: 183900 seconds are 3065 minutes, then 51 hours,
        // and give "2 days 3 hours" without the last 5 minutes.
        parts << part(hours / 24, "day");
        if (hours % 24)
            parts << part(hours % 24, "hour");
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace sentrel
