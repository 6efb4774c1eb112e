#pragma once

#include "store/site_record.h"

#include <QList>
#include <QString>

namespace sentrel {

class SqliteConnection;

// The postVars table: the form fields a site posts, their renumbering at
// start-up and the request body they make.
class PostVarTable
{
public:
    explicit PostVarTable(SqliteConnection &connection);

    void add(qint16 idSite, const QString &pname, const QString &pvalue);
    // Every variable of the site.
    void clear(qint16 idSite);
    // The site's variables in the table's order.
    QList<PostVar> all(qint16 idSite);
    // The id of the first variable of the site with this name and value; 0 when none.
    qint16 findId(qint16 idSite, const QString &pname, const QString &pvalue);
    void update(qint16 idPostVars, const QString &pname, const QString &pvalue);
    void remove(qint16 idPostVars);
    // Numbers every variable 1..n in table order, or leaves them all as they are.
    void renumber();
    // "name=value&..." with both URL-encoded, in the table's order.
    QString requestBody(qint16 idSite);

private:
    SqliteConnection &m_conn;
};

} // namespace sentrel
