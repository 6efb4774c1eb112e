#pragma once

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <limits>
#include <optional>
#include <string_view>

namespace sentrel::timestamp {

// Division rounding toward minus infinity, so instants before 1970 fall on the
// right minute and day.
qint64 floorDivide(qint64 a, qint64 b);

// Date-times are stored in UTC as "YYYY-MM-DD HH:MM:SS".
QString toStored(const QDateTime &utc);
std::optional<qint64> storedToEpochSeconds(std::string_view stored);
std::optional<QDateTime> fromStored(const QString &stored);

// The user's locale's general date-and-time form (date and time with seconds),
// in local time; the way site arrays and the grid show a date-time.
QString toGeneralText(const QDateTime &utc);

// The pattern of that form for the default locale (QLocale date-time format).
QString generalPattern();

// The same form for many date-times at once: the locale, its patterns and the
// time zone are looked up once, and each local date is written once.
class GeneralTextFormatter
{
public:
    GeneralTextFormatter();
    QString format(qint64 utcSecondsSinceEpoch);

private:
    struct TimeToken
    {
        enum Kind { Literal, Hour24, Hour12, Minute, Second, AmPm } kind = Literal;
        bool twoDigits = false;
        QString literal;
    };
    static QList<TimeToken> parseTimePattern(const QString &pattern);
    // Writes the time of day itself when the pattern allows; false otherwise.
    bool appendTime(QString &text, int secondOfDay) const;

    QLocale m_locale;
    QTimeZone m_zone;
    QString m_datePattern;
    QString m_timePattern;
    QList<TimeToken> m_timeTokens;
    qint64 m_cachedQuarter = std::numeric_limits<qint64>::min();
    int m_cachedOffset = 0;
    qint64 m_cachedDay = std::numeric_limits<qint64>::min();
    QString m_cachedDate;
};
// Reads back what toGeneralText wrote (invalid QDateTime when it cannot).
QDateTime fromGeneralText(const QString &text);

// The local calendar date of a stored UTC date-time, as "YYYY-MM-DD".
QString localDateOfStored(std::string_view stored);

} // namespace sentrel::timestamp
