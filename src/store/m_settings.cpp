// Settings: the columns of the one control row, read and written by key. Only
// the ten known keys reach the statement text, as column names.
#include "store/m.h"

#include "store/settings_keys.h"

namespace sentrel {

// Asks the database even while settings are held, and gives an empty string when there is no
// control row.
QVariant m::getControl(const QString &field)
{
    const settings::Key &key = settings::lookup(field);
    SqliteStatement statement = m_conn.prepare(QStringLiteral("select ") + QLatin1String(key.column)
        + QStringLiteral(" from control where id = 1"));
    if (!statement.next())
        return QString();
    return statement.value(0);
}

void m::setControl(const QString &field, const QVariant &value)
{
    const settings::Key &key = settings::lookup(field);
    QVariant stored = value;
    if (key.type == settings::KeyType::Flag)
        stored = QVariant(value.toBool());
    else if (!value.isNull())
        stored = QVariant(value.toString());
    m_conn.run(QStringLiteral("update control set ") + QLatin1String(key.column)
            + QStringLiteral(" = ? where id = 1"),
        {stored});
}

} // namespace sentrel
