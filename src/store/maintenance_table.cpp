// The maintenance windows: their table, their stored form and the checks a
// window passes before it is stored.
#include "store/maintenance_table.h"

#include "base/timestamp.h"
#include "store/site_rows.h"
#include "store/sqlite_connection.h"
#include "store/store_error.h"

#include <QStringList>

#include <array>

namespace sentrel {

namespace {

// The snooze column is also a step of the schema (schema.cpp), which adds it
// to a table made before it; a table made now has it from the start.
const char *const createTable = R"sql(
CREATE TABLE IF NOT EXISTS maintenance (
    idMaintenance INTEGER PRIMARY KEY AUTOINCREMENT,
    idSite INTEGER CHECK (idSite IS NULL OR idSite BETWEEN -32768 AND 32767),
    kind TEXT NOT NULL CHECK (kind IN ('weekly', 'once')),
    days TEXT,
    startLocal TEXT,
    minutes INTEGER,
    fromUtc DATETIME,
    toUtc DATETIME,
    note TEXT NOT NULL DEFAULT '',
    snooze BOOLEAN NOT NULL DEFAULT 0
))sql";

// readRow takes the columns by number, 0 to 9, so the order here and there must change together.
// Conditions are appended directly and must start with a space.
const QString columns = QStringLiteral(
    "select idMaintenance, idSite, kind, days, startLocal, minutes, fromUtc, toUtc, note, snooze"
    " from maintenance");

// Monday is day 1, as in Qt, and stands at index 0: day n is found at n - 1.
const std::array<const char *, 7> dayNames{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

QDateTime utcOf(const QString &stored)
{
    const std::optional<QDateTime> utc = timestamp::fromStored(stored);
    return utc ? *utc : QDateTime();
}

// Reads leniently, so that one odd row does not keep the others from loading: an unknown kind
// counts as once, unreadable days as none, and an unreadable time or instant as invalid.
MaintenanceWindow readRow(const SqliteStatement &row)
{
    MaintenanceWindow window;
    window.id = row.integer(0);
    // A null idSite leaves the field unset, which marks a window for all sites.
    if (!row.isNull(1))
        window.idSite = static_cast<qint16>(row.integer(1));
    window.kind = maintenance_text::kindFromName(row.text(2)).value_or(MaintenanceWindow::Kind::Once);
    window.days = maintenance_text::daysFromText(row.text(3)).value_or(0);
    window.startLocal = QTime::fromString(row.text(4), QStringLiteral("HH:mm"));
    window.minutes = static_cast<int>(row.integer(5));
    window.fromUtc = utcOf(row.text(6));
    window.toUtc = utcOf(row.text(7));
    window.note = row.text(8);
    window.snooze = window.kind == MaintenanceWindow::Kind::Once && row.integer(9) != 0;
    return window;
}

// Binds the window's columns, idSite to snooze, from position 1 on. A weekly
// window keeps no instants, a once window no days, start or length; only a
// once window is a snooze.
void bindWindow(SqliteStatement &statement, const MaintenanceWindow &window)
{
    const bool weekly = window.kind == MaintenanceWindow::Kind::Weekly;
    // An invalid QVariant stands for SQL null. Binding it for the fields of the other kind clears
    // what an update from weekly to once, or back, would otherwise leave behind.
    const QVariant none;
    statement.bind(1, window.idSite ? QVariant(*window.idSite) : none);
    statement.bind(2, maintenance_text::kindName(window.kind));
    statement.bind(3, weekly ? QVariant(maintenance_text::daysText(window.days)) : none);
    statement.bind(4, weekly ? QVariant(window.startLocal.toString(QStringLiteral("HH:mm"))) : none);
    statement.bind(5, weekly ? QVariant(window.minutes) : none);
    statement.bind(6, weekly ? none : site_rows::storedUtc(window.fromUtc));
    statement.bind(7, weekly ? none : site_rows::storedUtc(window.toUtc));
    statement.bind(8, window.note);
    statement.bind(9, !weekly && window.snooze);
}

} // namespace

namespace maintenance_text {

// These names must match the CHECK on the kind column and the 'once' in endSnoozes.
QString kindName(MaintenanceWindow::Kind kind)
{
    return kind == MaintenanceWindow::Kind::Weekly ? QStringLiteral("weekly")
                                                   : QStringLiteral("once");
}

std::optional<MaintenanceWindow::Kind> kindFromName(const QString &name)
{
    if (name.compare(QLatin1String("weekly"), Qt::CaseInsensitive) == 0)
        return MaintenanceWindow::Kind::Weekly;
    if (name.compare(QLatin1String("once"), Qt::CaseInsensitive) == 0)
        return MaintenanceWindow::Kind::Once;
    return std::nullopt;
}

// Day n is bit n, so Monday is 2 and bit 0 is not used. Days 42 is 2 + 8 + 32 and gives
// "Mon,Wed,Fri", in week order.
QString daysText(MaintenanceWindow::Days days)
{
    QStringList names;
    for (int day = 1; day <= 7; ++day) {
        if (days & (1u << day))
            names << QLatin1String(dayNames[static_cast<size_t>(day - 1)]);
    }
    return names.join(QLatin1Char(','));
}

// The reverse of daysText, but forgiving about case, spaces, order and repeats: "wed, Mon" gives 8
// | 2 = 10.
std::optional<MaintenanceWindow::Days> daysFromText(const QString &text)
{
    MaintenanceWindow::Days days = 0;
    for (const QString &piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString name = piece.trimmed();
        int found = 0;
        for (int day = 1; day <= 7 && !found; ++day) {
            if (name.compare(QLatin1String(dayNames[static_cast<size_t>(day - 1)]),
                    Qt::CaseInsensitive)
                == 0)
                found = day;
        }
        // One unknown name refuses the whole text, so that a typing error does not quietly drop a
        // day.
        if (!found)
            return std::nullopt;
        days |= 1u << found;
    }
    return days ? std::optional(days) : std::nullopt;
}

// Gives the first problem as a sentence for the user, or an empty string when the window may be
// stored. Only the fields of the window's own kind are looked at, as bindWindow stores no others.
QString problemWith(const MaintenanceWindow &window)
{
    if (window.kind == MaintenanceWindow::Kind::Weekly) {
        // Masked, so that bits that stand for no weekday do not pass as a day.
        if ((window.days & MaintenanceWindow::everyDay) == 0)
            return QStringLiteral("A weekly window needs at least one day.");
        if (!window.startLocal.isValid())
            return QStringLiteral("A weekly window needs its start as HH:MM.");
        if (window.minutes < 1 || window.minutes > MaintenanceWindow::maxMinutes)
            return QStringLiteral("A weekly window lasts from 1 minute to %1 minutes (a week).")
                .arg(MaintenanceWindow::maxMinutes);
        return QString();
    }
    if (!window.fromUtc.isValid() || !window.toUtc.isValid())
        return QStringLiteral("A window needs its start and its end.");
    // Equal ends are refused as well: endSnoozes counts the start in and the end out, so such a
    // window would never be in force.
    if (window.toUtc <= window.fromUtc)
        return QStringLiteral("A window must end after it starts.");
    return QString();
}

} // namespace maintenance_text

MaintenanceTable::MaintenanceTable(SqliteConnection &connection) : m_conn(connection) { }

void MaintenanceTable::ensure(SqliteConnection &connection)
{
    connection.execute(QString::fromLatin1(createTable));
}

// The condition becomes part of the statement text, so anything that varies belongs in values,
// which are bound. Windows come in the order they were added, since ids grow.
QList<MaintenanceWindow> MaintenanceTable::read(
    const QString &condition, std::initializer_list<QVariant> values)
{
    SqliteStatement statement
        = m_conn.prepare(columns + condition + QStringLiteral(" order by idMaintenance"), values);
    QList<MaintenanceWindow> windows;
    while (statement.next())
        windows.append(readRow(statement));
    return windows;
}

QList<MaintenanceWindow> MaintenanceTable::all()
{
    return read(QString(), {});
}

QList<MaintenanceWindow> MaintenanceTable::of(qint16 idSite)
{
    // Windows for all sites have a null idSite and apply to this site too; the plain comparison
    // alone would miss them.
    return read(QStringLiteral(" where idSite is null or idSite = ?"), {idSite});
}

// Runs before add and update touch the table, so a refused window leaves both the rows and
// m_version as they were.
void MaintenanceTable::check(const MaintenanceWindow &window)
{
    const QString problem = maintenance_text::problemWith(window);
    if (!problem.isEmpty())
        throw StoreError(StoreError::Kind::Limit, 0, problem);
}

qint64 MaintenanceTable::add(const MaintenanceWindow &window)
{
    check(window);
    SqliteStatement insert = m_conn.prepare(
        QStringLiteral("insert into maintenance (idSite, kind, days, startLocal, minutes, fromUtc,"
                       " toUtc, note, snooze) values (?, ?, ?, ?, ?, ?, ?, ?, ?)"
                       " returning idMaintenance"));
    bindWindow(insert, window);
    // The insert runs in this step, and its returned row carries the new id.
    insert.next();
    const qint64 id = insert.integer(0);
    // Raised after the write, so a statement that throws leaves the number unchanged.
    ++m_version;
    return id;
}

void MaintenanceTable::update(const MaintenanceWindow &window)
{
    check(window);
    SqliteStatement change
        = m_conn.prepare(QStringLiteral("update maintenance set idSite = ?, kind = ?, days = ?,"
                                        " startLocal = ?, minutes = ?, fromUtc = ?, toUtc = ?,"
                                        " note = ?, snooze = ? where idMaintenance = ?"));
    bindWindow(change, window);
    // Position 10 follows the nine that bindWindow fills; a column added there moves it.
    change.bind(10, window.id);
    change.next();
    ++m_version;
}

void MaintenanceTable::remove(qint64 idMaintenance)
{
    m_conn.run(QStringLiteral("delete from maintenance where idMaintenance = ?"), {idMaintenance});
    ++m_version;
}

// Removes the site's own windows. Those for all sites stay, as a null idSite equals no id.
void MaintenanceTable::removeSite(qint16 idSite)
{
    m_conn.run(QStringLiteral("delete from maintenance where idSite = ?"), {idSite});
    ++m_version;
}

// Ends the snoozes in force at nowUtc and returns how many were removed. Without a list it ends
// them all, those for all sites included; with a list it ends just the listed sites' own, so an
// empty list removes none.
int MaintenanceTable::endSnoozes(
    const std::optional<QList<qint16>> &idSites, const QDateTime &nowUtc)
{
    const QString now = timestamp::toStored(nowUtc);
    // A snooze from 10:00 to 11:00 is in force at 10:00 but no longer at 11:00. Stored instants
    // are compared as text, so they need the same sortable form as toStored gives. The numbered ?1
    // serves both comparisons with one value and leaves ?2 for the site.
    const QString inForce
        = QStringLiteral("delete from maintenance where snooze = 1 and kind = 'once'"
                         " and fromUtc <= ?1 and toUtc > ?1");
    int removed = 0;
    SqliteTransaction transaction(m_conn);
    if (!idSites) {
        m_conn.run(inForce, {now});
        removed += static_cast<int>(m_conn.changes());
    } else {
        for (const qint16 idSite : *idSites) {
            m_conn.run(inForce + QStringLiteral(" and idSite = ?2"), {now, idSite});
            // Read directly after each delete, since changes() tells of the latest statement and
            // not of the whole loop.
            removed += static_cast<int>(m_conn.changes());
        }
    }
    transaction.commit();
    ++m_version;
    return removed;
}

} // namespace sentrel
