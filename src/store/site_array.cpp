// The site arrays and the POST variable array: the lists of texts the store's
// operations answer, built from the typed reads. The only place where a site
// becomes texts and a database null the word "NULL".
#include "store/store.h"

#include "base/timestamp.h"

#include <array>

namespace sentrel {

namespace {

constexpr int siteArrayColumns = siteColumn::failure;

} // namespace

TextArray m::siteArray(SqliteStatement &statement) const
{
    static const QString null = QStringLiteral("NULL");
    static const QString yes = QStringLiteral("True");
    static const QString no = QStringLiteral("False");
    TextArray sites(siteArrayColumns);
    timestamp::GeneralTextFormatter dates;
    std::array<bool, siteArrayColumns + 1> isNull{};
    while (statement.next()) {
        // The select reads the array's fields first, in its order.
        for (int column = 1; column <= siteArrayColumns; ++column)
            isNull[column] = statement.isNull(column - 1);
        const Site site = readSite(statement);
        const auto cell = [&](int column, const QString &text) {
            sites.appendCell(isNull[column] ? null : text);
        };
        const auto flag = [&](int column, bool value) { cell(column, value ? yes : no); };
        sites.beginRow();
        cell(siteColumn::idSite, QString::number(site.id));
        cell(siteColumn::url, site.url);
        cell(siteColumn::method, site.method);
        flag(siteColumn::active, site.active);
        cell(siteColumn::tInterval, QString::number(site.interval));
        // A stored value that is no date-time is shown as it stands.
        cell(siteColumn::lastChecked,
            site.lastChecked.isValid() ? dates.format(site.lastChecked.toSecsSinceEpoch())
                                       : statement.text(siteColumn::lastChecked - 1));
        flag(siteColumn::alertEmail, site.alertEmail);
        cell(siteColumn::email, site.email);
        cell(siteColumn::sUserName, site.userName);
        cell(siteColumn::sPassWord, site.password);
        flag(siteColumn::status, site.status);
        cell(siteColumn::success, QString::number(site.success));
        cell(siteColumn::failure, QString::number(site.failure));
    }
    return sites;
}

TextArray m::getArraySites(qint16 idSite)
{
    if (idSite > 0) {
        SqliteStatement statement
            = m_conn.prepare(selectArraySites(QStringLiteral(" where idSite = ?")), {idSite});
        return siteArray(statement);
    }
    SqliteStatement statement = m_conn.prepare(selectArraySites(QString()));
    return siteArray(statement);
}

TextArray m::getArraySitesActiveTrue(qint16 w)
{
    SqliteStatement statement = m_conn.prepare(selectArraySites(dueSitesCondition(w)));
    return siteArray(statement);
}

TextArray m::getPostVars(qint16 idSite)
{
    TextArray vars(2);
    for (const PostVar &var : postVars(idSite))
        vars.appendRow({var.name, var.value});
    return vars;
}

} // namespace sentrel
