// The alert policy as a table: a sequence of checks, each a number of minutes
// after the one before and up or failed, and what each one makes of the site
// and which alert goes out.
#include "base/clock.h"
#include "engine/alert_policy.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sentrel::test {
namespace {

// Rows fill this by position, so reordering the fields would change the meaning of the whole
// table. The two defaults let a row leave out muting and speed where neither matters.
struct Check
{
    int minutesLater; // after the check before (the first: after the start)
    bool up;
    SiteCondition condition; // expected
    AlertKind alert; // expected
    bool muted = false;
    // The default of 10 ms lies under the 1000 ms limit of the slow rows. On a failed check the
    // value is not used, as the test passes no time then.
    std::optional<qint64> responseMs = 10; // how long the answer took
};

struct PolicyCase
{
    std::string name;
    AlertPolicy policy;
    std::vector<Check> checks;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PolicyCase. Without it a failure would print the row as raw bytes.
void PrintTo(const PolicyCase &row, std::ostream *os)
{
    *os << row.name;
}

// Down and Slow exist in both enums, so the bare names stand for conditions and the alerts are
// called Alert and SlowAlert.
constexpr auto Up = SiteCondition::Up;
constexpr auto Failing = SiteCondition::Failing;
constexpr auto Down = SiteCondition::Down;
constexpr auto None = AlertKind::None;
constexpr auto Alert = AlertKind::Down;
constexpr auto Recovered = AlertKind::Recovered;
constexpr auto Recovering = SiteCondition::Recovering;
constexpr auto Slow = SiteCondition::Slow;
constexpr auto SlowAlert = AlertKind::Slow;
constexpr auto Fast = AlertKind::Fast;

// Recovery alerts are switched on here so that a row shows at which good check the site counts as
// up again.
AlertPolicy upAfter(int checks)
{
    AlertPolicy policy;
    policy.upAfter = checks;
    policy.alertRecovery = true;
    return policy;
}

// The limit itself still passes: with 1000, an answer after 1000 ms is Up and one after 1001 ms is
// Slow. A limit of 0 turns the slow state off.
AlertPolicy slowAfter(qint64 ms, bool alertSlow)
{
    AlertPolicy policy;
    policy.slowAfterMs = ms;
    policy.alertSlow = alertSlow;
    return policy;
}

class AlertPolicyTest : public ::testing::TestWithParam<PolicyCase>
{
};

TEST_P(AlertPolicyTest, DecidesEachCheck)
{
    ManualClock clock(QDateTime(QDate(2026, 3, 10), QTime(10, 0), QTimeZone::utc()));
    AlertTrack track;
    int n = 0;
    for (const Check &check : GetParam().checks) {
        ++n;
        // The clock moves before the check is judged, so a first check with 0 minutes happens at
        // 10:00 exactly.
        clock.advanceSeconds(check.minutesLater * 60);
        // A failed check has no response time, whatever the row holds. The policy then keeps what
        // it knew of the speed, which is why SlowThroughAFailure raises no second slow alert.
        const PolicyOutcome outcome = applyAlertPolicy(GetParam().policy, track,
            CheckedAnswer{check.up, check.up ? check.responseMs : std::nullopt}, clock.nowUtc(),
            check.muted);
        EXPECT_EQ(outcome.condition, check.condition) << "check " << n;
        EXPECT_EQ(outcome.alert, check.alert) << "check " << n;
        // The track stays down while the site is Recovering, and is not yet down while it is
        // merely Failing.
        EXPECT_EQ(outcome.track.down, check.condition == Down || check.condition == Recovering)
            << "check " << n;
        // The policy's memory lives only in the track, so it has to be fed back. Without this each
        // check would look like the first and DownAfterThree would never get past Failing.
        track = outcome.track;
    }
}

// The braces of a policy give the failed checks needed for down, whether a recovery alerts, and
// the minutes between repeated alerts, where 0 repeats at each failed check. In
// RepeatEveryTenMinutes the checks fall at minutes 0, 1, 2, 9, 10, 19, 20, 21 and 22: alerts go
// out at 0, 10 and 20, and again at 22, because the good check at 21 ended the first down. A muted
// alert does not start the interval, so the check one minute after it alerts. Row names become
// test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Table, AlertPolicyTest,
    ::testing::Values(
        // Without a policy of its own: every failed check alerts, as always.
        PolicyCase{"Defaults", {},
            {{0, false, Down, Alert}, {1, false, Down, Alert}, {1, true, Up, None},
                {1, false, Down, Alert}}},
        PolicyCase{"DownAfterThree", {3, false, 0},
            {{0, false, Failing, None}, {1, false, Failing, None}, {1, false, Down, Alert},
                {1, false, Down, Alert}, {1, true, Up, None}}},
        PolicyCase{"AnUpCheckStartsTheCountAgain", {3, false, 0},
            {{0, false, Failing, None}, {1, false, Failing, None}, {1, true, Up, None},
                {1, false, Failing, None}, {1, false, Failing, None}, {1, false, Down, Alert}}},
        PolicyCase{"RecoveryOn", {1, true, 0},
            {{0, false, Down, Alert}, {5, true, Up, Recovered}, {5, true, Up, None}}},
        PolicyCase{"RecoveryOff", {1, false, 0}, {{0, false, Down, Alert}, {5, true, Up, None}}},
        PolicyCase{"NoRecoveryFromFailingOnly", {3, true, 0},
            {{0, false, Failing, None}, {1, false, Failing, None}, {1, true, Up, None}}},
        PolicyCase{"DownAfterThreeWithRecovery", {3, true, 0},
            {{0, false, Failing, None}, {1, false, Failing, None}, {1, false, Down, Alert},
                {1, true, Up, Recovered}}},
        PolicyCase{"RepeatEveryTenMinutes", {1, false, 10},
            {{0, false, Down, Alert}, {1, false, Down, None}, {1, false, Down, None},
                {7, false, Down, None}, {1, false, Down, Alert}, {9, false, Down, None},
                {1, false, Down, Alert}, {1, true, Up, None}, {1, false, Down, Alert}}},
        PolicyCase{"RepeatWithDownAfterThree", {3, true, 10},
            {{0, false, Failing, None}, {5, false, Failing, None}, {5, false, Down, Alert},
                {5, false, Down, None}, {5, false, Down, Alert}, {5, true, Up, Recovered}}},
        PolicyCase{"MutedAlertsAreNotSentNorCounted", {1, true, 10},
            {{0, false, Down, None, true}, {1, false, Down, Alert}, {1, false, Down, None},
                {1, true, Up, None, true}, {1, false, Down, Alert}}},
        // A flapping site stays down: the recovery waits for three good checks in a row.
        PolicyCase{"UpAfterThree", upAfter(3),
            {{0, false, Down, Alert}, {1, true, Recovering, None}, {1, false, Down, Alert},
                {1, true, Recovering, None}, {1, true, Recovering, None},
                {1, true, Up, Recovered}, {1, true, Up, None}}},
        // An up site is never recovering, however many good checks it needs.
        PolicyCase{"UpAfterIsForDownSitesOnly", upAfter(3), {{0, true, Up, None}, {1, true, Up, None}}},
        PolicyCase{"UpAfterOneIsTheFirstGoodCheck", upAfter(1),
            {{0, false, Down, Alert}, {1, true, Up, Recovered}}},
        // Slow: up in the counters, alerted once each way when asked for.
        PolicyCase{"SlowAlerted", slowAfter(1000, true),
            {{0, true, Up, None, false, 200}, {1, true, Up, None, false, 1000},
                {1, true, Slow, SlowAlert, false, 1001}, {1, true, Slow, None, false, 5000},
                {1, true, Up, Fast, false, 300}, {1, true, Up, None, false, 300}}},
        PolicyCase{"SlowNotAlerted", slowAfter(1000, false),
            {{0, true, Slow, None, false, 2000}, {1, true, Up, None, false, 300}}},
        PolicyCase{"SlowOff", slowAfter(0, true), {{0, true, Up, None, false, 99999}}},
        // A failed check in between: no answer, no word on the speed.
        PolicyCase{"SlowThroughAFailure", slowAfter(1000, true),
            {{0, true, Slow, SlowAlert, false, 2000}, {1, false, Down, Alert},
                {1, true, Slow, None, false, 2000}, {1, true, Up, Fast, false, 100}}},
        PolicyCase{"MutedSlowIsShownNotAlerted", slowAfter(1000, true),
            {{0, true, Slow, None, true, 2000}, {1, true, Slow, None, false, 2000},
                {1, true, Up, Fast, false, 100}}}),
    [](const ::testing::TestParamInfo<PolicyCase> &info) { return info.param.name; });

// The time down counts from the first failed check, not from the one that made the site down.
// Failures at 0 s and 300 s and a good check at 3900 s give 3900, not 3600.
TEST(AlertPolicy, ARecoverySaysHowLongTheSiteWasDown)
{
    const QDateTime start(QDate(2026, 3, 10), QTime(10, 0), QTimeZone::utc());
    const AlertPolicy policy{2, true, 0};
    PolicyOutcome outcome = applyAlertPolicy(policy, {}, false, start, false);
    EXPECT_EQ(outcome.track.failingSince, start);
    outcome = applyAlertPolicy(policy, outcome.track, false, start.addSecs(300), false);
    EXPECT_EQ(outcome.track.failingSince, start) << "the run of failures began with the first";
    outcome = applyAlertPolicy(policy, outcome.track, true, start.addSecs(3900), false);
    EXPECT_EQ(outcome.alert, Recovered);
    EXPECT_EQ(outcome.downSeconds, 3900);
    // A recovery clears both the count and the start of the run, so that the next outage is
    // measured from its own first failure.
    EXPECT_EQ(outcome.track.failedChecks, 0);
    EXPECT_FALSE(outcome.track.failingSince.isValid());

    // A site that was down before anything was tracked: it is up, for how long unknown.
    AlertTrack untracked;
    // Only the flag is set and failingSince stays invalid. The recovery still alerts, with -1 for
    // an unknown length, which cannot be mistaken for an outage of 0 seconds.
    untracked.down = true;
    outcome = applyAlertPolicy(policy, untracked, true, start, false);
    EXPECT_EQ(outcome.alert, Recovered);
    EXPECT_EQ(outcome.downSeconds, -1);
}

// Inside a maintenance window a check raises no recovery, slow or fast alert;
// the end of a down only a window saw raises no recovery either, and a
// recovery the policy alerts says more than a change of speed even then.
TEST(AlertPolicy, MaintenanceWindowsQuietenRecoveriesAndSpeed)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(10, 0), QTimeZone::utc());
    AlertTrack down;
    down.down = true;
    AlertTrack fast;
    // With both alerts on, one slow but good check after a down qualifies for a recovery and a
    // slow alert, though an outcome carries just one.
    AlertPolicy recovery = slowAfter(1000, true);
    recovery.alertRecovery = true;
    const struct
    {
        const char *name;
        AlertPolicy policy;
        AlertTrack before;
        // The first flag puts the check inside a window, the second says that only a window saw
        // the down.
        MaintenanceContext windows;
        AlertKind alert;
    } table[] = {
        {"RecoveryOutsideAWindow", recovery, down, {}, Recovered},
        {"RecoveryInsideAWindow", recovery, down, {true, false}, None},
        {"RecoveryOfADownOnlyAWindowSaw", recovery, down, {false, true}, None},
        {"SlowAfterAQuietRecovery", slowAfter(1000, true), down, {false, true}, SlowAlert},
        {"SlowAfterAQuietAlertedRecovery", recovery, down, {false, true}, None},
        {"SlowOutsideAWindow", slowAfter(1000, true), fast, {}, SlowAlert},
        {"SlowInsideAWindow", slowAfter(1000, true), fast, {true, false}, None},
    };
    for (const auto &row : table) {
        // Every row gets a good answer after 2000 ms, over the limit of 1000, so the condition is
        // Slow throughout and only the alert varies. After a down only a window saw, the slow
        // alert goes out if the policy alerts no recoveries. If it does, the recovery takes
        // precedence even though it is silenced, and the result is None.
        const PolicyOutcome outcome = applyAlertPolicy(
            row.policy, row.before, CheckedAnswer{true, 2000}, now, false, {}, row.windows);
        EXPECT_EQ(outcome.alert, row.alert) << row.name;
        EXPECT_EQ(outcome.condition, Slow) << row.name;
    }
}

// A threshold of 0 failed checks acts as 1, so the first failure is down, and a repeat of -5
// minutes acts as 0. The second check comes at the same instant and still alerts, which shows that
// no interval holds it back.
TEST(AlertPolicy, OutOfRangeSettingsActAsTheDefaults)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(10, 0), QTimeZone::utc());
    const PolicyOutcome zero = applyAlertPolicy({0, false, -5}, {}, false, now, false);
    EXPECT_EQ(zero.condition, Down);
    EXPECT_EQ(zero.alert, Alert);
    const PolicyOutcome again = applyAlertPolicy({0, false, -5}, zero.track, false, now, false);
    EXPECT_EQ(again.alert, Alert);
}

// Seconds are dropped from one minute upwards, so 181 reads as 3 minutes. Larger values show a
// second unit only when it is not zero: 183600 is 2 times 86400 plus 3 times 3600, hence 2 days 3
// hours. A negative duration reads as 0 seconds.
TEST(AlertPolicy, DescribesDurations)
{
    const std::vector<std::pair<qint64, QString>> table{{0, QStringLiteral("0 seconds")},
        {1, QStringLiteral("1 second")}, {45, QStringLiteral("45 seconds")},
        {60, QStringLiteral("1 minute")}, {181, QStringLiteral("3 minutes")},
        {3600, QStringLiteral("1 hour")}, {3900, QStringLiteral("1 hour 5 minutes")},
        {7320, QStringLiteral("2 hours 2 minutes")}, {86400, QStringLiteral("1 day")},
        {183600, QStringLiteral("2 days 3 hours")}, {-4, QStringLiteral("0 seconds")}};
    for (const auto &[seconds, text] : table)
        EXPECT_EQ(describeDuration(seconds), text) << seconds;
}

} // namespace
} // namespace sentrel::test
