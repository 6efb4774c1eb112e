#pragma once

#include "engine/mute.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>

#include <optional>

namespace sentrel {
class m;
}

namespace sentrel::snooze {

// The note a snooze's window carries.
inline const QString note = QStringLiteral("Snoozed");

// Snoozes the alerts of the sites from now on: each gets a snooze, a once
// window until the choice's end (an hour from now, tomorrow 08:00 in the
// zone's local time, or until resumed), in place of its snooze in force.
// Planned windows stay.
void snoozeSites(m &store, const QList<qint16> &idSites, mute::Choice until,
    const QDateTime &nowUtc, const QTimeZone &zone);

// Resumes the alerts of the sites (none: of every site) by ending their
// snoozes in force; planned windows, once or weekly, stay. Answers how many
// ended.
int resumeSites(m &store, const std::optional<QList<qint16>> &idSites, const QDateTime &nowUtc);

} // namespace sentrel::snooze
