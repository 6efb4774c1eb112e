#pragma once

#include <QString>

namespace sentrel {

class PasswordProtector;
class SqliteConnection;

// Site passwords at rest: protected with the key, and left as they are when
// the key in use cannot open them.
class SitePasswords
{
public:
    SitePasswords(SqliteConnection &connection, const PasswordProtector &protector);

    // The form in which a password typed for the site is stored.
    QString toStore(qint16 idSite, const QString &sPassWord);
    // The same for the passphrase of the site's client certificate.
    QString certPassWordToStore(qint16 idSite, const QString &clientCertPassWord);
    // The same for the site's extra request headers, which may carry an API key.
    QString headersToStore(qint16 idSite, const QString &headers);
    // The notice that names the sites whose saved passwords this key cannot
    // open (ten, then how many more); empty when every one can be read.
    QString unreadableNotice();

private:
    // column is one of the secret columns of a site row.
    QString secretToStore(qint16 idSite, const QString &plain, const char *column);

    SqliteConnection &m_conn;
    const PasswordProtector &m_protector;
};

} // namespace sentrel
