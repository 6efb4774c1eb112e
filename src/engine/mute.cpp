/*
 * Turns a mute choice into one UTC end time and words that time for display. endOf makes the end,
 * isMuted compares it with now, and describe puts a prefix before what untilText returns. An
 * endless mute is an ordinary far date, forever(), so the comparison needs no special case, but
 * both text functions must test for it.
 */
#include "engine/mute.h"

#include <QLocale>

namespace sentrel::mute {

namespace {

constexpr int morningHour = 8;

} // namespace

QDateTime forever()
{
    return QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), QTimeZone::utc());
}

QDateTime endOf(Choice choice, const QDateTime &nowUtc, const QTimeZone &zone)
{
    switch (choice) {
    case Choice::OneHour:
        return nowUtc.toUTC().addSecs(3600);
    case Choice::UntilTomorrowMorning: {
        // Tomorrow is counted from the local date. At 23:30 UTC on 10 May, a zone two hours ahead
        // already has 11 May, so the mute ends on 12 May at 08:00 local, 06:00 UTC.
        const QDate tomorrow = nowUtc.toTimeZone(zone).date().addDays(1);
        return QDateTime(tomorrow, QTime(morningHour, 0), zone).toUTC();
    }
    case Choice::UntilUnmuted:
        break;
    }
    return forever();
}

bool isMuted(const QDateTime &untilUtc, const QDateTime &nowUtc)
{
    // The end itself is exclusive: at untilUtc the alerts sound again.
    return untilUtc.isValid() && nowUtc < untilUtc;
}

QString untilText(const QDateTime &untilUtc, const QDateTime &nowUtc, const QTimeZone &zone)
{
    if (untilUtc >= forever())
        return QString();
    const QLocale locale;
    const QDateTime until = untilUtc.toTimeZone(zone);
    const QString time = locale.toString(until.time(), QLocale::ShortFormat);
    const QDate today = nowUtc.toTimeZone(zone).date();
    const QString word = QStringLiteral("until ");
    if (until.date() == today)
        return word + time;
    if (until.date() == today.addDays(1))
        return word + QStringLiteral("tomorrow ") + time;
    return word + locale.toString(until.date(), QLocale::ShortFormat) + QLatin1Char(' ') + time;
}

QString describe(const QDateTime &untilUtc, const QDateTime &nowUtc, const QTimeZone &zone)
{
    if (!isMuted(untilUtc, nowUtc))
        return QString();
    const QString muted = QStringLiteral("Alerts muted ");
    if (untilUtc >= forever())
        return muted + QStringLiteral("until you unmute");
    return muted + untilText(untilUtc, nowUtc, zone);
}

} // namespace sentrel::mute
