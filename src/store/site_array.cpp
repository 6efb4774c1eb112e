// The site arrays and the POST variable array: the lists of texts the store's
// text calls answer, built from the typed reads. The only place where a site
// becomes texts and a database null the word "NULL".
#include "store/site_array.h"

#include "base/timestamp.h"
#include "store/site_rows.h"
#include "store/sqlite_connection.h"

#include <array>

namespace sentrel {

namespace {

constexpr int siteArrayColumns = siteColumn::failure;
static_assert(siteArrayColumns == site_rows::arrayColumnCount);

} // namespace

TextArray siteArrayOf(SqliteStatement &rows, const PasswordProtector &protector)
{
    static const QString null = QStringLiteral("NULL");
    static const QString yes = QStringLiteral("True");
    static const QString no = QStringLiteral("False");
    TextArray sites(siteArrayColumns);
    timestamp::GeneralTextFormatter dates;
    std::array<bool, siteArrayColumns + 1> isNull{};
    while (rows.next()) {
        // The select reads the array's fields first, in its order.
        for (int column = 1; column <= siteArrayColumns; ++column)
            isNull[column] = rows.isNull(column - 1);
        const Site site = site_rows::read(rows, protector);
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
                                       : rows.text(siteColumn::lastChecked - 1));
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

TextArray postVarArrayOf(const QList<PostVar> &vars)
{
    TextArray array(2);
    for (const PostVar &var : vars)
        array.appendRow({var.name, var.value});
    return array;
}

} // namespace sentrel
