/*
 * Converts date-times between the database's UTC text, epoch seconds and the text shown in the
 * user's locale. storedToEpochSeconds does the parsing on which fromStored and localDateOfStored
 * build, while generalFormat gives toGeneralText and fromGeneralText the same pattern, so that
 * what one writes the other can read. Text that cannot be read gives nullopt, an empty string or
 * an invalid QDateTime, not an exception.
 */
#include "store/timestamp.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

namespace sentrel::timestamp {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    // January and February count as months 10 and 11 of the year before, which puts the leap day
    // last. For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080
    // - 719468 is 0.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<qint64>(doe) - 719468;
}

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

// The general form: the locale's short date and its long time without a zone.
// Site arrays format thousands of dates, so the pattern is worked out once per locale.
QString generalFormat(const QLocale &locale)
{
    static QString cachedLocale;
    static QString cachedFormat;
    const QString name = locale.bcp47Name();
    if (cachedFormat.isEmpty() || name != cachedLocale) {
        QString time = locale.timeFormat(QLocale::LongFormat);
        time.remove(QLatin1Char('t'));
        // A two-digit year would read back in the wrong century.
        QString date = locale.dateFormat(QLocale::ShortFormat);
        // The lookarounds spare a year that already has four digits: dd/MM/yy becomes dd/MM/yyyy,
        // and dd/MM/yyyy stays.
        date.replace(QRegularExpression(QStringLiteral("(?<!y)yy(?!y)")), QStringLiteral("yyyy"));
        cachedFormat = date + QLatin1Char(' ') + time.trimmed();
        cachedLocale = name;
    }
    return cachedFormat;
}

} // namespace

QString toStored(const QDateTime &utc)
{
    return utc.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

std::optional<qint64> storedToEpochSeconds(std::string_view s)
{
    unsigned year, month, day, hour, minute, second;
    // The length is tested before the first s[...], so short text is never indexed past its end.
    // Anything after the 19th character is ignored, such as fractions of a second.
    if (!digits(s, 0, 4, year) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, month)
        || s[7] != '-' || !digits(s, 8, 2, day) || (s[10] != ' ' && s[10] != 'T')
        || !digits(s, 11, 2, hour) || s[13] != ':' || !digits(s, 14, 2, minute) || s[16] != ':'
        || !digits(s, 17, 2, second))
        return std::nullopt;
    // Second 60 is let through for leap seconds and equals the next minute's start: 10:00:60 gives
    // the same value as 10:01:00.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    return daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

std::optional<QDateTime> fromStored(const QString &stored)
{
    const QByteArray bytes = stored.toLatin1();
    const auto seconds = storedToEpochSeconds(std::string_view(bytes.constData(), bytes.size()));
    if (!seconds)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(*seconds, QTimeZone::utc());
}

QString toGeneralText(const QDateTime &utc)
{
    const QLocale locale;
    return locale.toString(utc.toLocalTime(), generalFormat(locale));
}

QDateTime fromGeneralText(const QString &text)
{
    const QLocale locale;
    QDateTime local = locale.toDateTime(text, generalFormat(locale));
    // Text that does not fit the locale's pattern gets a second try as an ISO date.
    if (!local.isValid())
        local = QDateTime::fromString(text, Qt::ISODate);
    return local;
}

QString localDateOfStored(std::string_view stored)
{
    const auto seconds = storedToEpochSeconds(stored);
    if (!seconds)
        return {};
    // Converted before the date is taken, since the day can differ: 23:30 UTC on 1 March is 2
    // March at UTC+1.
    return QDateTime::fromSecsSinceEpoch(*seconds, QTimeZone::utc())
        .toLocalTime()
        .date()
        .toString(Qt::ISODate);
}

} // namespace sentrel::timestamp
