#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace sentrel {

class SqliteConnection;

// One past reference text of a site, as listed: its texts stay in the table
// until asked for, as a site may keep ten whole pages.
struct PageVersion
{
    qint64 id = 0; // idVersion
    qint16 idSite = 0;
    QDateTime at; // dateStamp, UTC: when another text replaced it as the reference
};

// The table pageVersions: each reference text that another replaced (the
// first page, Accept This Page, the content dialog's OK, a version made the
// reference again), at most maxPerSite a site, the oldest going first.
class PageVersionTable
{
public:
    static constexpr int maxPerSite = 10;

    explicit PageVersionTable(SqliteConnection &connection);

    // Makes the table and its index where they are missing.
    static void ensure(SqliteConnection &connection);

    // Keeps a replaced reference text (UTF-8) of the site, replaced at at.
    void keep(qint16 idSite, QByteArrayView content, const QDateTime &at);
    // The site's versions, newest first.
    QList<PageVersion> list(qint16 idSite);
    // The text of a version of the site; none when it has no such version.
    std::optional<QString> content(qint16 idSite, qint64 idVersion);
    void remove(qint64 idVersion);
    void removeSite(qint16 idSite);

private:
    SqliteConnection &m_conn;
};

} // namespace sentrel
