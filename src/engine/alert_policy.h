#pragma once

#include "base/site_state.h"
#include "store/site_record.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace sentrel {

// A site's alert policy, as its editor sets it. The defaults alert on every
// failed check and never on recovery, a down site is up again with its first
// good check and no answer is slow: a site without a policy of its own.
struct AlertPolicy
{
    int downAfter = 1; // consecutive failed checks before the site counts as down
    bool alertRecovery = false; // also alert when a down site is up again
    int alertRepeat = 0; // minutes between repeated alerts while down; 0: every failed check
    int upAfter = 1; // consecutive good checks before a down site counts as up again
    qint64 slowAfterMs = 0; // an up answer that took longer is slow; 0: none is
    bool alertSlow = false; // alert when the site turns slow and when it is fast again
    bool alertNewError = false; // while down, a failure with another reason alerts again
};

// What the checks remember of a site between them, for its policy.
struct AlertTrack
{
    bool down = false; // the site counts as down
    int failedChecks = 0; // consecutive failed checks up to now
    QDateTime failingSince; // UTC: the first failed check of this run of failures
    QDateTime lastAlert; // UTC: the last down alert that went out in this run
    int goodChecks = 0; // consecutive good checks while down, up to now
    bool slow = false; // the latest up answer was slow
    QString lastReason; // why the last check failed; empty after a good one
};

// Down, again down (a repeat), up again, turned slow, fast again.
enum class AlertKind { None, Down, Recovered, Slow, Fast };

// One check as the policy sees it: whether its page passed, and how long the
// answer took (none when no answer came).
struct CheckedAnswer
{
    bool up = false;
    std::optional<qint64> responseMs;
};

// What the maintenance windows say of a check. One inside a window raises no
// recovery, slow or fast alert, nor does the end of a down that only a window
// saw (its down alert held there, never announced).
struct MaintenanceContext
{
    bool inMaintenance = false;
    bool downHeldByWindow = false;
};

struct PolicyOutcome
{
    SiteCondition condition = SiteCondition::Up;
    AlertKind alert = AlertKind::None;
    AlertTrack track; // to remember for the next check
    qint64 downSeconds = -1; // with a recovery: how long it was down, -1 when not known
    // A down alert that is due because the failure's reason changed: the reason before.
    QString previousReason;
};

// Applies the policy to one check: whether the site is up, slow, failing,
// down or recovering, and which alert goes out. While muted no alert goes out,
// and none counts as sent. reason: why the check failed (empty when up), which
// a policy that alerts on a new error compares with the last one. windows:
// whether the check lay inside a maintenance window, or ends a down only one saw.
PolicyOutcome applyAlertPolicy(const AlertPolicy &policy, const AlertTrack &before,
    const CheckedAnswer &check, const QDateTime &nowUtc, bool muted, const QString &reason = {},
    const MaintenanceContext &windows = {});
// The same for a check whose answer time does not matter.
PolicyOutcome applyAlertPolicy(const AlertPolicy &policy, const AlertTrack &before, bool checkUp,
    const QDateTime &nowUtc, bool muted, const QString &reason = {});

// One alert a check raises, or one turn of a site (down, up again).
struct SiteAlert
{
    qint16 idSite = 0;
    QString url;
    AlertKind kind = AlertKind::None;
    qint64 downSeconds = -1; // with a recovery: how long it was down, -1 when not known
    QString reason; // why the check failed, or how slow the answer was; empty for a recovery
    bool wasDown = false; // a down alert for a site down before: a repeat
    QDateTime downSince; // UTC: the first failed check of the run; invalid when not known
    std::optional<qint64> responseMs; // with a slow or fast alert: the answer's time
    qint64 slowAfterMs = 0; // with a slow or fast alert: the site's threshold
};

// True while no check has been recorded for the site: its last check is the
// time a new site starts with, and no failed check is counted.
bool neverChecked(const Site &site);
// How the site stands by its record: not checked yet, up, slow, failing, down
// or recovering.
SiteCondition conditionOf(const Site &site);
// Whether the site counts as down: down, or recovering from it.
bool countsAsDown(SiteCondition condition);

// A site's policy and what the checks remember of it, as its record holds them.
AlertPolicy policyOf(const Site &site);
AlertTrack trackOf(const Site &site);
// Writes a check's outcome back into the record: status (down, recovering
// included, or not) and the track.
void recordOutcome(Site &site, const PolicyOutcome &outcome);
// Why a check failed in words: its request's failure, or a page unlike the reference.
QString failureReason(const QString &requestFailure);

// How long a recovered site was down, in words; empty when not known.
QString downForText(const SiteAlert &alert);
// What a slow or fast alert says of the answer: "answered in 2400 ms, slower
// than 1000 ms" or "answered in 300 ms, within 1000 ms again".
QString slowText(const SiteAlert &alert);

// A length of time as people say it: "45 seconds", "3 minutes", "1 hour 5 minutes",
// "2 days 3 hours".
QString describeDuration(qint64 seconds);

} // namespace sentrel
