#pragma once

#include <QDateTime>
#include <QVariant>

#include <optional>

namespace sentrel {

// What a check measured of the server's answer, kept with the check in the log
// and, the latest, on the site row. Each is none when there was no answer.
struct CheckMeasures
{
    std::optional<qint64> responseMs; // from the request's start to the last byte of the body
    std::optional<int> httpStatus; // the status code of the final response
    std::optional<int> certDays; // https: whole days until the server certificate expires
    // https: when the server certificate expires, in Unix seconds. Held in
    // memory only (the metrics read it); the log and the site row keep certDays.
    std::optional<qint64> certExpiry = std::nullopt;

    bool operator==(const CheckMeasures &) const = default;
};

// Whole days from now until expiry, rounded down; negative once it has expired
// (-1 on its first day past expiry). None for an invalid expiry.
inline std::optional<int> wholeDaysUntil(const QDateTime &expiry, const QDateTime &now)
{
    if (!expiry.isValid() || !now.isValid())
        return std::nullopt;
    const qint64 seconds = now.secsTo(expiry);
    constexpr qint64 day = 24 * 60 * 60;
    const qint64 days = seconds >= 0 ? seconds / day : -((-seconds + day - 1) / day);
    return static_cast<int>(days);
}

// Whether the certificate of the checked site expires within warnDays (none or
// 0: no warnings); an expired one counts too.
inline bool certificateExpiresSoon(
    const CheckMeasures &measures, const std::optional<int> &warnDays)
{
    return warnDays && *warnDays > 0 && measures.certDays && *measures.certDays <= *warnDays;
}

// A measure as a bound statement value: null when none.
template <typename T> QVariant sqlValue(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

} // namespace sentrel
