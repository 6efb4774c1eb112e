#pragma once

#include "store/site_record.h"
#include "store/text_array.h"

#include <QList>

namespace sentrel {

class PasswordProtector;
class SqliteStatement;

// The columns of a site array, in the order of its field list.
namespace siteColumn {
inline constexpr int idSite = 1, url = 2, method = 3, active = 4, tInterval = 5, lastChecked = 6,
                     alertEmail = 7, email = 8, sUserName = 9, sPassWord = 10, status = 11,
                     success = 12, failure = 13;
} // namespace siteColumn

// The site arrays and the POST variable array: the arrays of texts of the
// store's text calls, built from the typed reads. The only place where a
// site becomes texts and a database null the word "NULL".

// A site array of every row of a site_rows::selectArrayFields statement:
// columns 1..13 as siteColumn names them, all as texts.
TextArray siteArrayOf(SqliteStatement &rows, const PasswordProtector &protector);
// Columns 1 (pname) and 2 (pvalue), a row per variable.
TextArray postVarArrayOf(const QList<PostVar> &vars);

} // namespace sentrel
