// Muting: when each choice ends, that it ends by itself, and what the status says.
#include "engine/mute.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace sentrel::test {
namespace {

const QTimeZone berlin(QByteArrayLiteral("Europe/Berlin"));

QDateTime utc(int day, int hour, int minute)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), QTimeZone::utc());
}

QString shortTime(int hour, int minute)
{
    return QLocale().toString(QTime(hour, minute), QLocale::ShortFormat);
}

TEST(Mute, EachChoiceEndsWhereItSays)
{
    ASSERT_TRUE(berlin.isValid());
    // 10 March 2026, 22:30 in Berlin (UTC+1).
    const QDateTime now = utc(10, 21, 30);
    EXPECT_EQ(mute::endOf(mute::Choice::OneHour, now, berlin), utc(10, 22, 30));
    EXPECT_EQ(mute::endOf(mute::Choice::UntilTomorrowMorning, now, berlin), utc(11, 7, 0));
    EXPECT_EQ(mute::endOf(mute::Choice::UntilUnmuted, now, berlin), mute::forever());
    // Just after midnight, "tomorrow" is the day after the one that has begun.
    EXPECT_EQ(
        mute::endOf(mute::Choice::UntilTomorrowMorning, utc(10, 23, 30), berlin), utc(12, 7, 0));
    // Over the change to summer time (29 March): 08:00 is then UTC+2.
    EXPECT_EQ(
        mute::endOf(mute::Choice::UntilTomorrowMorning, utc(28, 12, 0), berlin), utc(29, 6, 0));
}

TEST(Mute, StartsAndEndsByItself)
{
    const QDateTime start = utc(10, 9, 0);
    const QDateTime until = mute::endOf(mute::Choice::OneHour, start, berlin);
    EXPECT_FALSE(mute::isMuted(QDateTime(), start)) << "no mute set";
    EXPECT_TRUE(mute::isMuted(until, start));
    EXPECT_TRUE(mute::isMuted(until, start.addSecs(3599)));
    EXPECT_FALSE(mute::isMuted(until, start.addSecs(3600))) << "over after the hour";
    EXPECT_TRUE(mute::isMuted(mute::forever(), utc(31, 23, 59)));
}

TEST(Mute, SaysUntilWhen)
{
    const QDateTime now = utc(10, 9, 0); // 10:00 in Berlin
    EXPECT_EQ(mute::describe(QDateTime(), now, berlin), QString());
    EXPECT_EQ(mute::describe(utc(10, 8, 0), now, berlin), QString()) << "over";
    EXPECT_EQ(mute::describe(utc(10, 10, 0), now, berlin),
        QStringLiteral("Alerts muted until ") + shortTime(11, 0));
    EXPECT_EQ(mute::describe(utc(11, 7, 0), now, berlin),
        QStringLiteral("Alerts muted until tomorrow ") + shortTime(8, 0));
    EXPECT_EQ(mute::describe(mute::forever(), now, berlin),
        QStringLiteral("Alerts muted until you unmute"));
    EXPECT_TRUE(mute::describe(utc(14, 7, 0), now, berlin).endsWith(shortTime(8, 0)));
}

} // namespace
} // namespace sentrel::test
