#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace sentrel::mute {

// How long the user silences the alerts.
enum class Choice { OneHour, UntilTomorrowMorning, UntilUnmuted };

// The moment "until I unmute" stands for: later than any check.
QDateTime forever();

// When a mute chosen now ends (UTC); "until tomorrow 08:00" in the zone's local time.
QDateTime endOf(
    Choice choice, const QDateTime &nowUtc, const QTimeZone &zone = QTimeZone::systemTimeZone());

// Whether alerts are silent at nowUtc under a mute that ends at untilUtc (invalid: none).
bool isMuted(const QDateTime &untilUtc, const QDateTime &nowUtc);

// "until 11:30", "until tomorrow 08:00" or another day's date and time, in the
// zone's local time and the user's locale; for forever() none (empty).
QString untilText(const QDateTime &untilUtc, const QDateTime &nowUtc,
    const QTimeZone &zone = QTimeZone::systemTimeZone());

// "Alerts muted until 11:30", "... until tomorrow 08:00", "... until you unmute";
// empty when not muted. Times in the zone's local time and the user's locale.
QString describe(const QDateTime &untilUtc, const QDateTime &nowUtc,
    const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace sentrel::mute
