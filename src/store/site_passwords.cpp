// Site passwords at rest: protected with the key, and left as they are when
// the key in use cannot open them.
#include "store/site_passwords.h"

#include "base/short_list.h"
#include "store/password_protector.h"
#include "store/sqlite_connection.h"

#include <QStringList>

namespace sentrel {

SitePasswords::SitePasswords(SqliteConnection &connection, const PasswordProtector &protector)
    : m_conn(connection), m_protector(protector)
{
}

QString SitePasswords::toStore(qint16 idSite, const QString &sPassWord)
{
    return secretToStore(idSite, sPassWord, "sPassWord");
}

QString SitePasswords::certPassWordToStore(qint16 idSite, const QString &clientCertPassWord)
{
    return secretToStore(idSite, clientCertPassWord, "clientCertPassWord");
}

QString SitePasswords::headersToStore(qint16 idSite, const QString &headers)
{
    return secretToStore(idSite, headers, "headers");
}

QString SitePasswords::secretToStore(qint16 idSite, const QString &plain, const char *column)
{
    if (plain.isEmpty()) {
        // A password the key cannot open is shown empty: a site saved without
        // a new one keeps it untouched, for the day its key comes back.
        SqliteStatement statement = m_conn.prepare(QStringLiteral("select %1 from sites where idSite = ?")
                                                       .arg(QLatin1String(column)),
            {idSite});
        if (statement.next())
            return m_protector.protectReplacing(plain, statement.text(0));
    }
    return m_protector.protect(plain);
}

QString SitePasswords::unreadableNotice()
{
    QStringList urls;
    SqliteStatement statement = m_conn.prepare(QStringLiteral(
        "select url, sPassWord from sites where sPassWord like 'sb1:%' order by idSite"));
    while (statement.next()) {
        if (!m_protector.canOpen(statement.text(1)))
            urls << statement.text(0);
    }
    if (urls.isEmpty())
        return {};
    return QStringLiteral("The saved passwords of these sites could not be read: the key that "
                          "protected them is no longer in the secret store. Until you enter "
                          "them again in the site editor they are sent empty.\n")
        + shortList(urls).join(QLatin1Char('\n'));
}

} // namespace sentrel
