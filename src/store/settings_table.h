#pragma once

#include "store/settings.h"

#include <QVariant>

#include <optional>

namespace sentrel {

class PasswordProtector;
class SqliteConnection;
namespace settings {
struct Key;
}

// The control table's one row of settings, read and written as one typed
// record, or one column at a time by key. Only the known keys reach the
// statement text, as column names. A secret (smtpPassWord) is answered in the
// clear and stored protected, as site passwords are.
class SettingsTable
{
public:
    SettingsTable(SqliteConnection &connection, const PasswordProtector &protector);

    // Every setting; without a settings row, the defaults of Settings.
    Settings values();
    // From hold() until release() (a check pass), values() answers the values
    // read at the hold, kept up to date by the table's own writes of them,
    // instead of reading them for every result.
    void hold();
    void release();
    void save(const Settings &values);

    // One setting as it is stored, a secret in the clear; none without a settings row.
    std::optional<QVariant> value(const settings::Key &key);
    // Writes one setting (a secret protected); without a settings row nothing changes.
    void setValue(const settings::Key &key, const QVariant &value);

private:
    Settings read();
    // A setting's column as it is stored, and the value to store for a new one.
    std::optional<QVariant> stored(const settings::Key &key);
    QVariant toStore(const settings::Key &key, const QVariant &value);
    void write(const settings::Key &key, const QVariant &value);

    SqliteConnection &m_conn;
    const PasswordProtector &m_protector;
    std::optional<Settings> m_held;
};

} // namespace sentrel
