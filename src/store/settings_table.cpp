// Settings: the columns of the one control row, read and written as one typed
// record, or one at a time by key. Only the known keys reach the statement
// text, as column names. A secret is protected at rest as site passwords are.
#include "store/store.h"

#include "store/settings_keys.h"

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

std::optional<QVariant> m::storedSetting(const settings::Key &key)
{
    SqliteStatement statement = m_conn.prepare(QStringLiteral("select ") + QLatin1String(key.column)
        + QStringLiteral(" from control where id = 1"));
    if (!statement.next())
        return std::nullopt;
    return statement.value(0);
}

QVariant m::settingToStore(const settings::Key &key, const QVariant &value)
{
    if (!key.protectedAtRest)
        return value;
    return m_protector.protectReplacing(
        value.toString(), storedSetting(key).value_or(QVariant()).toString());
}

Settings m::settings()
{
    return m_heldSettings ? *m_heldSettings : readSettings();
}

void m::holdSettings()
{
    m_heldSettings.reset();
    m_heldSettings = readSettings();
}

void m::releaseSettings()
{
    m_heldSettings.reset();
}

Settings m::readSettings()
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

void m::saveSettings(const Settings &values)
{
    // Every key, one after the other in the order of the list, together.
    SqliteTransaction transaction(m_conn);
    for (const settings::Key &key : settings::keys())
        m_conn.run(QStringLiteral("update control set ") + QLatin1String(key.column)
                + QStringLiteral(" = ? where id = 1"),
            {settingToStore(key, storedValue(values, key))});
    transaction.commit();
    if (m_heldSettings)
        m_heldSettings = readSettings();
}

QVariant m::getControl(const QString &field)
{
    const settings::Key &key = settings::lookup(field);
    const std::optional<QVariant> stored = storedSetting(key);
    if (!stored)
        return QString();
    if (key.protectedAtRest)
        return m_protector.unprotect(stored->toString());
    return *stored;
}

void m::setControl(const QString &field, const QVariant &value)
{
    const settings::Key &key = settings::lookup(field);
    QVariant stored = value;
    if (key.type() == settings::KeyType::Flag)
        stored = QVariant(value.toBool());
    else if (!value.isNull())
        stored = QVariant(value.toString());
    m_conn.run(QStringLiteral("update control set ") + QLatin1String(key.column)
            + QStringLiteral(" = ? where id = 1"),
        {settingToStore(key, stored)});
    if (m_heldSettings)
        m_heldSettings = readSettings();
}

} // namespace sentrel
