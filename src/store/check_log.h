#pragma once

#include "store/check_measures.h"

#include <QByteArrayView>
#include <QString>

namespace sentrel {

class SettingsTable;
class SqliteConnection;

// The check log: one row per check while the settings log checks (clogs),
// and its hourly totals (log_hours) kept with it.
class CheckLog
{
public:
    CheckLog(SqliteConnection &connection, SettingsTable &settings);

    // Adds the check's row when the settings log checks; content is UTF-8.
    // maintenance: the check was made inside a maintenance window;
    // inconclusive: it could not tell, this machine being offline.
    void add(qint16 idSite, const QString &url, bool status, qint32 errCode,
        const QString &errDescription, QByteArrayView content, const CheckMeasures &measures,
        bool maintenance = false, bool inconclusive = false);
    // Empties the log and its hourly totals together.
    void clear();

private:
    SqliteConnection &m_conn;
    SettingsTable &m_settings;
};

} // namespace sentrel
