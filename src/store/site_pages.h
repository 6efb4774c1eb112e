#pragma once

namespace sentrel {

class SqliteConnection;

// The page texts of the sites, in a table of their own (sitePages: idSite,
// content_compare, content_runtime), so that reading the list of sites never
// walks a page: a row of sites stays a few hundred bytes, whatever its pages.
// A site without a row here has neither page yet.
namespace site_pages {

inline constexpr const char *tableName = "sitePages";

// Makes the table where it is missing and moves into it the pages that an
// older database keeps in the sites table, whose page columns then go.
void ensure(SqliteConnection &connection);

} // namespace site_pages

} // namespace sentrel
