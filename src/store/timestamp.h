#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <string_view>

namespace sentrel::timestamp {

// Date-times are stored in UTC as "YYYY-MM-DD HH:MM:SS".
QString toStored(const QDateTime &utc);
std::optional<qint64> storedToEpochSeconds(std::string_view stored);
std::optional<QDateTime> fromStored(const QString &stored);

// The user's locale's general date-and-time form (date and time with seconds),
// in local time; the way site arrays and the grid show a date-time.
QString toGeneralText(const QDateTime &utc);
// Reads back what toGeneralText wrote (invalid QDateTime when it cannot).
QDateTime fromGeneralText(const QString &text);

// The local calendar date of a stored UTC date-time, as "YYYY-MM-DD".
QString localDateOfStored(std::string_view stored);

} // namespace sentrel::timestamp
