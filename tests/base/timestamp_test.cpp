/*
 * Checks the conversions between instants, the UTC text kept in the store and the text shown in
 * the user's locale and local time. Tables of known pairs drive the stored form in both
 * directions, while the shown form is read back again and compared with what QLocale writes.
 * Locale and time zone belong to the whole process, so guard objects set them for one case and put
 * the earlier values back when the scope ends; cases using them must not overlap in threads.
 */
#include "base/timestamp.h"
#include "support/store_fixture.h"

#include <QLocale>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <string>
#include <time.h>

using namespace Qt::Literals::StringLiterals;

namespace sentrel::test {
namespace {

// A refused text comes back as an empty optional, so callers can compare with std::nullopt and
// tell a refusal from the valid epoch value 0.
std::optional<qint64> epochOf(const QString &stored)
{
    const std::string bytes = stored.toStdString();
    return timestamp::storedToEpochSeconds(bytes);
}

struct StoredCase
{
    QString stored;
    qint64 epochSeconds;
};

void PrintTo(const StoredCase &c, std::ostream *os)
{
    *os << c.stored.toStdString();
}

class StoredFormTest : public ::testing::TestWithParam<StoredCase>
{
};

TEST_P(StoredFormTest, StoredTextAndInstantAgree)
{
    const StoredCase c = GetParam();
    const QDateTime instant = QDateTime::fromSecsSinceEpoch(c.epochSeconds, QTimeZone::utc());

    EXPECT_EQ(timestamp::toStored(instant), c.stored);
    EXPECT_EQ(epochOf(c.stored), std::optional<qint64>(c.epochSeconds));
    const std::optional<QDateTime> read = timestamp::fromStored(c.stored);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->toSecsSinceEpoch(), c.epochSeconds);
    EXPECT_EQ(timestamp::toStored(*read), c.stored);
}

// The rows sit on edges: -1 is the second before the epoch, 2147483648 is one more than a signed
// 32-bit integer holds, and 2100 is no leap year, so 1 March directly follows 28 February there.
// Counting a 29 February in 2100 would put the last row off by 86400 seconds.
INSTANTIATE_TEST_SUITE_P(Instants, StoredFormTest,
    ::testing::Values(StoredCase{u"1970-01-01 00:00:00"_s, 0},
        StoredCase{u"1969-12-31 23:59:59"_s, -1}, StoredCase{u"2000-01-01 00:00:00"_s, 946684800},
        StoredCase{u"2024-02-29 12:00:00"_s, 1709208000},
        StoredCase{u"2026-03-10 10:00:30"_s, 1773136830},
        StoredCase{u"2038-01-19 03:14:08"_s, 2147483648},
        StoredCase{u"2100-03-01 00:00:00"_s, 4107542400}));

TEST(TimestampTest, StoredFormIsUtcWhateverZoneTheTimeCarries)
{
    // Offsets are in seconds east of UTC: 12:00:30 at +7200 is 10:00:30. The next two cross
    // midnight, 00:30 at +3600 falling on the day before and 23:00 at -18000 on the day after.
    EXPECT_EQ(timestamp::toStored(QDateTime(QDate(2026, 3, 10), QTime(12, 0, 30), QTimeZone(7200))),
        u"2026-03-10 10:00:30"_s);
    EXPECT_EQ(timestamp::toStored(QDateTime(QDate(2026, 3, 10), QTime(0, 30), QTimeZone(3600))),
        u"2026-03-09 23:30:00"_s);
    EXPECT_EQ(timestamp::toStored(QDateTime(QDate(2026, 3, 9), QTime(23, 0), QTimeZone(-5 * 3600))),
        u"2026-03-10 04:00:00"_s);
}

TEST(TimestampTest, MalformedStoredTextIsRefused)
{
    // Wrong shape and impossible values must both be refused, by all three readers alike. Months
    // and days start at 1, so 00 is as wrong as month 13, and hour 24 is not taken as the next
    // midnight.
    for (const QString &text :
        {QString(), u"garbage"_s, u"2026-03-10"_s, u"2026-03-10 10:00"_s, u"2026/03/10 10:00:30"_s,
            u"2026-13-01 00:00:00"_s, u"2026-00-10 10:00:00"_s, u"2026-03-00 10:00:00"_s,
            u"2026-03-10 24:00:00"_s, u"2026-03-10 10:60:00"_s, u"20x6-03-10 10:00:30"_s}) {
        EXPECT_EQ(epochOf(text), std::nullopt) << text.toStdString();
        EXPECT_FALSE(timestamp::fromStored(text).has_value()) << text.toStdString();
        EXPECT_EQ(timestamp::localDateOfStored(text.toStdString()), QString())
            << text.toStdString();
    }
}

// Shared by the read-back and formatter tests. Midnight and 23:59:59 are included because a small
// shift there changes the date as well as the time.
const QList<QDateTime> shownInstants{utcAt(u"2026-03-10 10:00:30"_s),
    utcAt(u"2000-01-01 00:00:00"_s), utcAt(u"2026-07-15 23:59:59"_s),
    utcAt(u"2026-12-31 12:34:56"_s), utcAt(u"2031-06-01 00:00:01"_s)};

// Puts a default locale in place for one case.
class LocaleGuard
{
public:
    explicit LocaleGuard(const QLocale &locale) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(m_previous); }

private:
    // A default-constructed QLocale is the current default locale. Members are initialized before
    // the constructor's body runs, so this holds the old default before it is replaced.
    QLocale m_previous;
};

class GeneralTextTest : public ::testing::TestWithParam<const char *>
{
};

TEST_P(GeneralTextTest, GeneralTextReadsBackToTheSameSecond)
{
    const LocaleGuard locale{QLocale(QString::fromLatin1(GetParam()))};
    for (const QDateTime &instant : shownInstants) {
        const QString text = timestamp::toGeneralText(instant);
        EXPECT_EQ(timestamp::fromGeneralText(text), instant) << text.toStdString();
        // Reading back alone would not show which part of the text was lost, so moving the instant
        // by one second, then by one day, must each change the text.
        EXPECT_NE(timestamp::toGeneralText(instant.addSecs(1)), text) << "seconds not shown";
        EXPECT_NE(timestamp::toGeneralText(instant.addDays(1)), text) << "date not shown";
    }
    EXPECT_FALSE(timestamp::fromGeneralText(u"not a date"_s).isValid());
}

INSTANTIATE_TEST_SUITE_P(
    Locales, GeneralTextTest, ::testing::Values("C", "en_GB", "de_DE", "fr_FR", "ja_JP"));

// Puts the process in a fixed local time zone (POSIX form, no zone database needed).
class LocalZoneGuard
{
public:
    explicit LocalZoneGuard(const char *posixZone) : m_previous(qgetenv("TZ"))
    {
        // qgetenv gives an empty array both for an unset and for an empty TZ, so this flag is
        // needed to restore the right one. It must be read before qputenv sets the variable.
        m_hadZone = qEnvironmentVariableIsSet("TZ");
        qputenv("TZ", posixZone);
        // Changing TZ is not enough by itself; tzset makes the C library take over the new value.
        tzset();
    }
    ~LocalZoneGuard()
    {
        if (m_hadZone)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_previous;
    bool m_hadZone = false;
};

struct FormatterCase
{
    const char *locale;
    const char *posixZone;
};

void PrintTo(const FormatterCase &c, std::ostream *os)
{
    *os << c.locale << " in " << c.posixZone;
}

class GeneralTextFormatterTest : public ::testing::TestWithParam<FormatterCase>
{
};

// The formatter writes many dates quickly; whatever the locale, digits, 12- or
// 24-hour clock and daylight-saving change, it must write what QLocale writes.
TEST_P(GeneralTextFormatterTest, WritesWhatTheLocaleWrites)
{
    const LocalZoneGuard zone(GetParam().posixZone);
    const LocaleGuard locale{QLocale(QString::fromLatin1(GetParam().locale))};
    // Made after both guards, so it cannot pick up the earlier locale or zone. One formatter
    // serves the whole list, which is not in time order, so anything wrongly carried over from one
    // instant to the next shows as a difference.
    timestamp::GeneralTextFormatter formatter;
    QList<QDateTime> instants = shownInstants;
    // In the CET rows summer time starts at 01:00 UTC on this day. The twelve instants run from
    // 00:30:07 to 03:15:07 UTC, so local time goes from 01:45:07 straight to 03:00:07.
    const QDateTime aroundChange = utcAt(u"2026-03-29 00:30:00"_s);
    for (int quarter = 0; quarter < 12; ++quarter)
        instants.append(aroundChange.addSecs(quarter * 900 + 7));
    for (const QDateTime &instant : instants) {
        const QString expected
            = QLocale().toString(instant.toLocalTime(), timestamp::generalPattern());
        EXPECT_EQ(formatter.format(instant.toSecsSinceEpoch()), expected) << expected.toStdString();
        EXPECT_EQ(timestamp::toGeneralText(instant), expected);
    }
}

// POSIX zones count westwards: CET-1 is one hour ahead of UTC. M3.5.0 means the last Sunday of
// March and M10.5.0/3 the last Sunday of October at 03:00.
INSTANTIATE_TEST_SUITE_P(Locales, GeneralTextFormatterTest,
    ::testing::Values(FormatterCase{"C", "UTC0"},
        FormatterCase{"en_US", "CET-1CEST,M3.5.0,M10.5.0/3"},
        FormatterCase{"de_DE", "CET-1CEST,M3.5.0,M10.5.0/3"}, FormatterCase{"ar_EG", "EET-2"},
        FormatterCase{"ko_KR", "KST-9"}));

TEST(TimestampTest, GeneralTextShowsLocalTime)
{
    const LocaleGuard locale{QLocale::c()};
    const LocalZoneGuard zone("XST-5:30"); // 5 h 30 min ahead of UTC
    const QDateTime instant = utcAt(u"2026-03-10 10:00:30"_s);

    const QString text = timestamp::toGeneralText(instant);
    EXPECT_TRUE(text.contains(u"15:30:30"_s)) << text.toStdString();
    EXPECT_EQ(timestamp::fromGeneralText(text), instant) << text.toStdString();
}

struct LocalDateCase
{
    const char *posixZone;
    const char *stored;
    const char *localDate;
};

void PrintTo(const LocalDateCase &c, std::ostream *os)
{
    *os << c.stored << " in " << c.posixZone;
}

class LocalDateTest : public ::testing::TestWithParam<LocalDateCase>
{
};

TEST_P(LocalDateTest, LocalDateOfAStoredTime)
{
    const LocalZoneGuard zone(GetParam().posixZone);
    EXPECT_EQ(
        timestamp::localDateOfStored(GetParam().stored), QString::fromLatin1(GetParam().localDate));
}

// The rows stand on both sides of local midnight. At 5 h 30 min ahead it falls at 18:30:00 UTC, so
// 18:29:59 still belongs to the 10th; at ten hours behind it falls at 10:00:00 UTC. The last row
// is 19:00 local time, in the previous year.
INSTANTIATE_TEST_SUITE_P(Zones, LocalDateTest,
    ::testing::Values(LocalDateCase{"UTC0", "2026-03-10 23:59:59", "2026-03-10"},
        LocalDateCase{"XST-5:30", "2026-03-10 18:29:59", "2026-03-10"},
        LocalDateCase{"XST-5:30", "2026-03-10 18:30:00", "2026-03-11"},
        LocalDateCase{"YST10", "2026-03-10 09:59:59", "2026-03-09"},
        LocalDateCase{"YST10", "2026-03-10 10:00:00", "2026-03-10"},
        LocalDateCase{"YST10", "2026-01-01 05:00:00", "2025-12-31"}));

} // namespace
} // namespace sentrel::test
