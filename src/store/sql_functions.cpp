/*
 * Gives SQL statements on one connection three date functions that work on stored UTC texts. The
 * engine calls them while a statement is stepped; each hands the reading of dates to the timestamp
 * functions and answers through the context with text, an integer, NULL or an error. now() reads
 * the Clock whose address is registered with it, so that clock has to outlive the connection.
 */
#include "store/sql_functions.h"

#include "base/clock.h"
#include "base/timestamp.h"
#include "store/store_error.h"

#include <sqlite3.h>

#include <optional>
#include <string_view>

namespace sentrel {

namespace {

std::optional<qint64> argumentSeconds(sqlite3_value *value)
{
    if (sqlite3_value_type(value) == SQLITE_NULL)
        return std::nullopt;
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    if (!text)
        return std::nullopt;
    // The byte count is asked for after the text, because fetching the text may convert the value
    // and change its length.
    return timestamp::storedToEpochSeconds(
        std::string_view(text, static_cast<size_t>(sqlite3_value_bytes(value))));
}

void nowFunction(sqlite3_context *context, int, sqlite3_value **)
{
    const auto *clock = static_cast<const Clock *>(sqlite3_user_data(context));
    const QByteArray text = timestamp::toStored(clock->nowUtc()).toLatin1();
    // SQLITE_TRANSIENT has the engine copy the bytes, which is needed because text ends with this
    // function.
    sqlite3_result_text(context, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void datediffFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    const auto *unitText = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const auto from = argumentSeconds(argv[1]);
    const auto to = argumentSeconds(argv[2]);
    // Tested before the unit, so a NULL or unreadable date gives NULL even when the unit is
    // unknown too.
    if (!unitText || !from || !to) {
        sqlite3_result_null(context);
        return;
    }
    const std::string_view unit(unitText);
    qint64 step = 0;
    if (unit == "s")
        step = 1;
    else if (unit == "n")
        step = 60;
    else if (unit == "h")
        step = 3600;
    else if (unit == "d")
        step = 86400;
    if (step == 0) {
        sqlite3_result_error(context, "datediff: unknown unit", -1);
        return;
    }
    // Both sides are floored to the unit before subtracting, which counts boundaries and not
    // elapsed time: with "h", 09:59 to 10:01 gives 1 and 10:01 to 10:59 gives 0.
    sqlite3_result_int64(
        context, timestamp::floorDivide(*to, step) - timestamp::floorDivide(*from, step));
}

void datevalueFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    const QByteArray date = timestamp::localDateOfStored(
        std::string_view(text, static_cast<size_t>(sqlite3_value_bytes(argv[0]))))
                                .toLatin1();
    if (date.isEmpty())
        sqlite3_result_null(context);
    else
        sqlite3_result_text(
            context, date.constData(), static_cast<int>(date.size()), SQLITE_TRANSIENT);
}

void check(sqlite3 *db, int rc)
{
    if (rc != SQLITE_OK)
        throw StoreError(StoreError::Kind::Engine, rc, QString::fromUtf8(sqlite3_errmsg(db)));
}

} // namespace

void registerSqlFunctions(sqlite3 *db, const Clock &clock)
{
    void *clockData = const_cast<Clock *>(&clock);
    check(db,
        sqlite3_create_function_v2(
            db, "now", 0, SQLITE_UTF8, clockData, nowFunction, nullptr, nullptr, nullptr));
    // Only datediff is marked deterministic, as it depends on its arguments alone; now() reads a
    // clock and datevalue the machine's time zone.
    check(db,
        sqlite3_create_function_v2(db, "datediff", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
            datediffFunction, nullptr, nullptr, nullptr));
    check(db,
        sqlite3_create_function_v2(db, "datevalue", 1, SQLITE_UTF8, nullptr, datevalueFunction,
            nullptr, nullptr, nullptr));
}

} // namespace sentrel
