/*
 * Converts between three forms of an instant: the stored UTC text, seconds since 1970, and the
 * text of the user's locale. Stored text is parsed by hand into epoch seconds, and the other
 * readings of it build on that result. Locale text is written by GeneralTextFormatter, which
 * caches the zone offset and the date text and writes the time itself when the pattern is simple
 * enough. Writing and reading back take their patterns from the same place, so a change to the
 * patterns affects both directions.
 */
#include "base/timestamp.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

namespace sentrel::timestamp {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    // The year is counted from March, so the leap day comes last and January and February belong
    // to the year before.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Taking 399 off a negative year makes the division round
    // down, so yoe stays in 0..399.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // March 1 gives 0 and January 1 gives 306. The -3 wraps as an unsigned value, and the addition
    // wraps it back.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The last constant moves day 0 to 1970-01-01: that date has era 4, yoe 369 and doe 135080, so
    // 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<qint64>(doe) - 719468;
}

// Reads exactly count decimal digits starting at at, with no sign or blank allowed. After a false
// answer, out may be unset or hold a partial number.
bool digits(std::string_view s, size_t at, size_t count, unsigned &out)
{
    if (at + count > s.size())
        return false;
    out = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        out = out * 10 + static_cast<unsigned>(s[i] - '0');
    }
    return true;
}

// The two patterns stay apart because the formatter caches the date text but writes the time anew;
// generalFormat joins them for parsing.
struct GeneralPatterns
{
    QString date;
    QString time;
};

// The general form: the locale's short date and its long time without a zone.
// Site arrays format thousands of dates, so the patterns are worked out once per locale.
GeneralPatterns generalPatterns(const QLocale &locale)
{
    // One locale is remembered at a time; a different name replaces both patterns.
    static QString cachedLocale;
    static GeneralPatterns cached;
    const QString name = locale.bcp47Name();
    if (cached.date.isEmpty() || name != cachedLocale) {
        cached.time = locale.timeFormat(QLocale::LongFormat);
        // The long form carries the zone as "t" letters; trimming then removes the blank they
        // leave at the end.
        cached.time.remove(QLatin1Char('t'));
        cached.time = cached.time.trimmed();
        // A two-digit year would read back in the wrong century.
        cached.date = locale.dateFormat(QLocale::ShortFormat);
        // The lookarounds match a run of exactly two: "dd.MM.yy" becomes "dd.MM.yyyy", while
        // "yyyy" stays as it is.
        cached.date.replace(
            QRegularExpression(QStringLiteral("(?<!y)yy(?!y)")), QStringLiteral("yyyy"));
        cachedLocale = name;
    }
    return cached;
}

QString generalFormat(const QLocale &locale)
{
    const GeneralPatterns patterns = generalPatterns(locale);
    return patterns.date + QLatin1Char(' ') + patterns.time;
}

} // namespace

// Splits a time pattern into the pieces the fast path writes itself; answers no
// pieces for a pattern with anything else in it (milliseconds, lower-case am/pm,
// quotes), which then goes through QLocale.
QList<GeneralTextFormatter::TimeToken> GeneralTextFormatter::parseTimePattern(
    const QString &pattern)
{
    QList<TimeToken> tokens;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        qsizetype run = 1;
        // Equal characters are taken as one run, so "HH" becomes a single token with twoDigits set
        // and "H" one without.
        while (i + run < pattern.size() && pattern.at(i + run) == c)
            ++run;
        TimeToken token;
        if (c == QLatin1Char('H') || c == QLatin1Char('h') || c == QLatin1Char('m')
            || c == QLatin1Char('s')) {
            if (run > 2)
                return {};
            token.kind = c == QLatin1Char('H') ? TimeToken::Hour24
                : c == QLatin1Char('h')        ? TimeToken::Hour12
                : c == QLatin1Char('m')        ? TimeToken::Minute
                                               : TimeToken::Second;
            token.twoDigits = run == 2;
        } else if (c == QLatin1Char('A') && i + 1 < pattern.size()
            && pattern.at(i + 1) == QLatin1Char('P')) {
            token.kind = TimeToken::AmPm;
            // "AP" is two different letters, so the run counted above is 1 and must be set to 2 to
            // step over the P.
            run = 2;
        } else if (c.isLetter() || c == QLatin1Char('\'')) {
            return {};
        } else {
            token.kind = TimeToken::Literal;
            token.literal = pattern.mid(i, run);
        }
        tokens.append(token);
        i += run;
    }
    return tokens;
}

qint64 floorDivide(qint64 a, qint64 b)
{
    // C++ division drops the fraction, so one is taken off when there is a remainder and the signs
    // differ: -1 / 900 gives 0, corrected to -1.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

QString toStored(const QDateTime &utc)
{
    return utc.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

std::optional<qint64> storedToEpochSeconds(std::string_view s)
{
    unsigned year, month, day, hour, minute, second;
    // The length test comes before the first direct index. Characters after the nineteenth are not
    // looked at.
    if (!digits(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, month)
        || s[7] != '-' || !digits(s, 8, 2, day) || (s[10] != ' ' && s[10] != 'T')
        || !digits(s, 11, 2, hour) || s[13] != ':' || !digits(s, 14, 2, minute) || s[16] != ':'
        || !digits(s, 17, 2, second))
        return std::nullopt;
    // Second 60 is let through for leap seconds and counts as the first second of the next minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    return daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

std::optional<QDateTime> fromStored(const QString &stored)
{
    // Latin-1 gives one byte per character, which keeps the fixed positions; bytes must live as
    // long as the view on it.
    const QByteArray bytes = stored.toLatin1();
    const auto seconds = storedToEpochSeconds(std::string_view(bytes.constData(), bytes.size()));
    if (!seconds)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC);
}

QString generalPattern()
{
    return generalFormat(QLocale());
}

QString toGeneralText(const QDateTime &utc)
{
    // Each call sets up a new formatter, so loops should keep one of their own.
    return GeneralTextFormatter().format(utc.toSecsSinceEpoch());
}

GeneralTextFormatter::GeneralTextFormatter() : m_zone(QTimeZone::systemTimeZone())
{
    const GeneralPatterns patterns = generalPatterns(m_locale);
    m_datePattern = patterns.date;
    m_timePattern = patterns.time;
    // The fast path writes Latin digits; other digit sets go through QLocale.
    if (m_locale.zeroDigit() == QLatin1String("0"))
        m_timeTokens = parseTimePattern(m_timePattern);
}

QString GeneralTextFormatter::format(qint64 utcSecondsSinceEpoch)
{
    // Zone offsets change at most every quarter of an hour of UTC time.
    const qint64 quarter = floorDivide(utcSecondsSinceEpoch, 900);
    // The cache starts at the smallest qint64, which no division by 900 can give, so the first
    // call always looks the offset up.
    if (quarter != m_cachedQuarter) {
        m_cachedQuarter = quarter;
        m_cachedOffset
            = m_zone.offsetFromUtc(QDateTime::fromSecsSinceEpoch(quarter * 900, QTimeZone::utc()));
    }
    const qint64 local = utcSecondsSinceEpoch + m_cachedOffset;
    const qint64 day = floorDivide(local, 86400);
    if (day != m_cachedDay) {
        m_cachedDay = day;
        m_cachedDate = m_locale.toString(QDate(1970, 1, 1).addDays(day), m_datePattern);
    }
    // With a zero offset, second -1 falls on day -1 and gives -1 + 86400 = 86399, which is
    // 23:59:59 on 1969-12-31.
    const int secondOfDay = static_cast<int>(local - day * 86400);
    QString text = m_cachedDate + QLatin1Char(' ');
    if (!appendTime(text, secondOfDay))
        text += m_locale.toString(
            QTime::fromMSecsSinceStartOfDay(secondOfDay * 1000), m_timePattern);
    return text;
}

bool GeneralTextFormatter::appendTime(QString &text, int secondOfDay) const
{
    // No tokens means the pattern was refused; text is still untouched, so format can append the
    // QLocale form.
    if (m_timeTokens.isEmpty())
        return false;
    const int hour = secondOfDay / 3600;
    const int minute = secondOfDay / 60 % 60;
    const int second = secondOfDay % 60;
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    auto number = [&text](int value, bool twoDigits) {
        // The tens digit is left out only for a value below 10 in a one-letter field: 5 gives "5"
        // for "m" and "05" for "mm".
        if (twoDigits || value >= 10)
            text += QLatin1Char(static_cast<char>('0' + value / 10));
        text += QLatin1Char(static_cast<char>('0' + value % 10));
    };
    for (const TimeToken &token : m_timeTokens) {
        switch (token.kind) {
        case TimeToken::Literal:
            text += token.literal;
            break;
        case TimeToken::Hour24:
            number(hour, token.twoDigits);
            break;
        case TimeToken::Hour12:
            number(hour12, token.twoDigits);
            break;
        case TimeToken::Minute:
            number(minute, token.twoDigits);
            break;
        case TimeToken::Second:
            number(second, token.twoDigits);
            break;
        case TimeToken::AmPm:
            text += hour < 12 ? m_locale.amText() : m_locale.pmText();
            break;
        }
    }
    return true;
}

QDateTime fromGeneralText(const QString &text)
{
    const QLocale locale;
    // Text that does not fit the locale's pattern gets a second chance as an ISO date-time.
    QDateTime local = locale.toDateTime(text, generalFormat(locale));
    if (!local.isValid())
        local = QDateTime::fromString(text, Qt::ISODate);
    return local;
}

QString localDateOfStored(std::string_view stored)
{
    const auto seconds = storedToEpochSeconds(stored);
    if (!seconds)
        return {};
    // The day can differ from the stored one: 23:30 UTC is already the next date at two hours
    // east.
    return QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC)
        .toLocalTime()
        .date()
        .toString(Qt::ISODate);
}

} // namespace sentrel::timestamp
