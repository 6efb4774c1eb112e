// Settings: the columns of the one control row, read and written as one typed
// record, or one at a time by key. Only the known keys reach the statement
// text, as column names. A secret is protected at rest as site passwords are.
#include "store/settings_table.h"

#include "store/password_protector.h"
#include "store/settings_keys.h"
#include "store/sqlite_connection.h"

#include <QStringList>

namespace sentrel {

namespace {

template <class... Visitors> struct Overloaded : Visitors...
{
    using Visitors::operator()...;
};
// Clang before 17 deduces no aggregate's template arguments without a guide.
template <class... Visitors> Overloaded(Visitors...) -> Overloaded<Visitors...>;

// The value a field of Settings is written as.
QVariant storedValue(const Settings &values, const settings::Key &key)
{
    return std::visit(Overloaded{[&](QString Settings::*text) { return QVariant(values.*text); },
                          [&](std::optional<int> Settings::*number) {
                              const std::optional<int> &seconds = values.*number;
                              return seconds ? QVariant(*seconds) : QVariant();
                          },
                          [&](bool Settings::*flag) { return QVariant(values.*flag); }},
        key.field);
}

} // namespace

SettingsTable::SettingsTable(SqliteConnection &connection, const PasswordProtector &protector)
    : m_conn(connection), m_protector(protector)
{
}

std::optional<QVariant> SettingsTable::stored(const settings::Key &key)
{
    SqliteStatement statement = m_conn.prepare(QStringLiteral("select ") + QLatin1String(key.column)
        + QStringLiteral(" from control where id = 1"));
    if (!statement.next())
        return std::nullopt;
    return statement.value(0);
}

QVariant SettingsTable::toStore(const settings::Key &key, const QVariant &value)
{
    if (!key.protectedAtRest)
        return value;
    return m_protector.protectReplacing(
        value.toString(), stored(key).value_or(QVariant()).toString());
}

Settings SettingsTable::values()
{
    return m_held ? *m_held : read();
}

void SettingsTable::hold()
{
    m_held.reset();
    m_held = read();
}

void SettingsTable::release()
{
    m_held.reset();
}

Settings SettingsTable::read()
{
    QStringList columns;
    for (const settings::Key &key : settings::keys())
        columns << QLatin1String(key.column);
    SqliteStatement statement = m_conn.prepare(QStringLiteral("select ") + columns.join(u',')
        + QStringLiteral(" from control where id = 1"));
    Settings values;
    if (!statement.next())
        return values;
    int column = 0;
    for (const settings::Key &key : settings::keys()) {
        std::visit(
            Overloaded{[&](QString Settings::*text) {
                           values.*text = key.protectedAtRest
                               ? m_protector.unprotect(statement.text(column))
                               : statement.text(column);
                       },
                [&](std::optional<int> Settings::*number) {
                    bool isNumber = false;
                    const int seconds = statement.value(column).toString().toInt(&isNumber);
                    values.*number = isNumber ? std::optional(seconds) : std::nullopt;
                },
                [&](bool Settings::*flag) { values.*flag = statement.integer(column) != 0; }},
            key.field);
        ++column;
    }
    return values;
}

void SettingsTable::write(const settings::Key &key, const QVariant &value)
{
    m_conn.run(QStringLiteral("update control set ") + QLatin1String(key.column)
            + QStringLiteral(" = ? where id = 1"),
        {toStore(key, value)});
}

void SettingsTable::save(const Settings &values)
{
    // Every key, one after the other in the order of the list, together.
    SqliteTransaction transaction(m_conn);
    for (const settings::Key &key : settings::keys())
        write(key, storedValue(values, key));
    transaction.commit();
    if (m_held)
        m_held = read();
}

std::optional<QVariant> SettingsTable::value(const settings::Key &key)
{
    std::optional<QVariant> value = stored(key);
    if (value && key.protectedAtRest)
        value = m_protector.unprotect(value->toString());
    return value;
}

void SettingsTable::setValue(const settings::Key &key, const QVariant &value)
{
    write(key, value);
    if (m_held)
        m_held = read();
}

} // namespace sentrel
