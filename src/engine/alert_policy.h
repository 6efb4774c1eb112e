#pragma once

#include "base/site_state.h"
#include "store/site_record.h"

#include <QDateTime>
#include <QString>

namespace sentrel {

// A site's alert policy, as its editor sets it. The defaults alert on every
// failed check and never on recovery: a site without a policy of its own.
struct AlertPolicy
{
    int downAfter = 1; // consecutive failed checks before the site counts as down
    bool alertRecovery = false; // also alert when a down site is up again
    int alertRepeat = 0; // minutes between repeated alerts while down; 0: every failed check
    bool alertNewError = false; // while down, a failure with another reason alerts again
};

// What the checks remember of a site between them, for its policy.
struct AlertTrack
{
    bool down = false; // the site counts as down
    int failedChecks = 0; // consecutive failed checks up to now
    QDateTime failingSince; // UTC: the first failed check of this run of failures
    QDateTime lastAlert; // UTC: the last down alert that went out in this run
    QString lastReason; // why the last check failed; empty after a good one
};

enum class AlertKind { None, Down, Recovered };

struct PolicyOutcome
{
    SiteCondition condition = SiteCondition::Up;
    AlertKind alert = AlertKind::None;
    AlertTrack track; // to remember for the next check
    qint64 downSeconds = -1; // with a recovery: how long it was down, -1 when not known
    // A down alert that is due because the failure's reason changed: the reason before.
    QString previousReason;
};

// Applies the policy to one check: whether the site is up, failing or down, and
// which alert goes out. While muted no alert goes out, and none counts as sent.
// reason: why the check failed (empty when up), which a policy that alerts on
// a new error compares with the last one.
PolicyOutcome applyAlertPolicy(const AlertPolicy &policy, const AlertTrack &before, bool checkUp,
    const QDateTime &nowUtc, bool muted, const QString &reason = {});

// One alert a check raises, or one turn of a site (down, up again).
struct SiteAlert
{
    qint16 idSite = 0;
    QString url;
    AlertKind kind = AlertKind::None;
    qint64 downSeconds = -1; // with a recovery: how long it was down, -1 when not known
    QString reason; // why the check failed; empty for a recovery
    bool wasDown = false; // a down alert for a site down before: a repeat
    QDateTime downSince; // UTC: the first failed check of the run; invalid when not known
};

// True while no check has been recorded for the site: its last check is the
// time a new site starts with, and no failed check is counted.
bool neverChecked(const Site &site);
// How the site stands by its record: not checked yet, up, failing or down.
SiteCondition conditionOf(const Site &site);

// A site's policy and what the checks remember of it, as its record holds them.
AlertPolicy policyOf(const Site &site);
AlertTrack trackOf(const Site &site);
// Writes a check's outcome back into the record: status (down or not) and the track.
void recordOutcome(Site &site, const PolicyOutcome &outcome);
// Why a check failed in words: its request's failure, or a page unlike the reference.
QString failureReason(const QString &requestFailure);

// How long a recovered site was down, in words; empty when not known.
QString downForText(const SiteAlert &alert);

// A length of time as people say it: "45 seconds", "3 minutes", "1 hour 5 minutes",
// "2 days 3 hours".
QString describeDuration(qint64 seconds);

} // namespace sentrel
