/*
 * Ties each settings column name to the field of Settings that holds its value, in one constant
 * table. SettingsTable walks keys() to build its select and reads the results back by position in
 * the same order, so names and values stay in step. lookup() turns a name into its entry of that
 * table.
 */
#include "store/settings_keys.h"

#include "store/store_error.h"

#include <array>

namespace sentrel::settings {

namespace {

// The only place the settings' column names are written: a new setting is a
// field of Settings, a row here and a schema step that adds its column.
const std::array<Key, 26> allKeys{{
    {"email", &Settings::senderEmail},
    {"smtp", &Settings::smtpServer},
    {"audio", &Settings::soundFile},
    {"timeout", &Settings::timeout},
    {"program", &Settings::programCommand},
    {"clogs", &Settings::logChecks},
    {"creports", &Settings::periodicReports},
    {"cemail", &Settings::emailAlerts},
    {"caudio", &Settings::soundAlerts},
    {"cprogram", &Settings::programAlerts},
    {"closeToTray", &Settings::closeToTray},
    {"desktopNotify", &Settings::desktopNotify},
    {"smtpSecurity", &Settings::smtpSecurity},
    {"smtpUserName", &Settings::smtpUserName},
    {"smtpPassWord", &Settings::smtpPassWord, true},
    {"smtpTrustedCert", &Settings::smtpTrustedCert},
    {"certWarnDays", &Settings::certWarnDays},
    {"reportUptime", &Settings::reportUptime},
    {"metricsListen", &Settings::metricsListen},
    {"metricsFile", &Settings::metricsFile},
    {"proxy", &Settings::proxy},
    {"proxyUserName", &Settings::proxyUserName},
    {"proxyPassWord", &Settings::proxyPassWord, true},
    {"noProxy", &Settings::noProxy},
    {"alertGroupSeconds", &Settings::alertGroupSeconds},
    {"canaryUrls", &Settings::canaryUrls},
}};

} // namespace

// The span views the static table, so it copies nothing and stays valid after the call.
std::span<const Key> keys()
{
    return allKeys;
}

const Key &lookup(const QString &name)
{
    // Letter case is ignored, so "CLOSETOTRAY" finds closeToTray; the caller gets the table's own
    // spelling in key.column, not the text it passed.
    for (const Key &key : allKeys) {
        if (name.compare(QLatin1String(key.column), Qt::CaseInsensitive) == 0)
            return key;
    }
    // Throwing keeps an unknown name from ever becoming a column name in a statement.
    throw StoreError(
        StoreError::Kind::InvalidKey, 0, QStringLiteral("Unknown setting \"%1\"").arg(name));
}

} // namespace sentrel::settings
