// POST variables: the per-site form fields, their renumbering at start-up and
// the request body they make.
#include "store/post_vars.h"

#include "store/schema.h"
#include "store/sqlite_connection.h"
#include "store/url_encode.h"

#include <QDebug>

namespace sentrel {

PostVarTable::PostVarTable(SqliteConnection &connection) : m_conn(connection) { }

void PostVarTable::add(qint16 idSite, const QString &pname, const QString &pvalue)
{
    // The id is left to AUTOINCREMENT, which does not reuse the numbers of deleted rows. The
    // table's CHECK ends them at 32767, after which inserts fail until renumber() closes any gaps.
    m_conn.run(QStringLiteral("insert into postvars (idSite,pname,pvalue) values (?, ?, ?)"),
        {idSite, pname, pvalue});
}

void PostVarTable::clear(qint16 idSite)
{
    m_conn.run(QStringLiteral("delete from postvars where idSite = ?"), {idSite});
}

QList<PostVar> PostVarTable::all(qint16 idSite)
{
    QList<PostVar> vars;
    SqliteStatement statement = m_conn.prepare(
        QStringLiteral("select idpostvars,pname,pvalue from postvars where idSite = ?"), {idSite});
    while (statement.next())
        vars.append(
            {static_cast<qint16>(statement.integer(0)), statement.text(1), statement.text(2)});
    return vars;
}

qint16 PostVarTable::findId(qint16 idSite, const QString &pname, const QString &pvalue)
{
    // The same name and value may be stored twice for a site; the lowest id is then the one
    // answered.
    SqliteStatement statement = m_conn.prepare(
        QStringLiteral(
            "select idPostVars from postVars where idSite = ? AND pname = ? AND pvalue = ?"
            " order by idPostVars limit 1"),
        {idSite, pname, pvalue});
    return statement.next() ? static_cast<qint16>(statement.integer(0)) : qint16(0);
}

void PostVarTable::update(qint16 idPostVars, const QString &pname, const QString &pvalue)
{
    m_conn.run(QStringLiteral("update postVars set pname = ?, pvalue = ? WHERE idPostVars = ?"),
        {pname, pvalue, idPostVars});
}

void PostVarTable::remove(qint16 idPostVars)
{
    m_conn.run(QStringLiteral("delete from postVars where idPostvars = ?"), {idPostVars});
}

// Ids obtained earlier from all() or findId() may name another variable afterwards, so they have
// to be read again.
void PostVarTable::renumber()
{
    // Rebuilds postVars through tempPostVars in one transaction: either every
    // variable comes back numbered 1..n in table order, or nothing changes.
    try {
        SqliteTransaction transaction(m_conn);
        // The copy is not dropped at the end, so the one of the previous run may still be there,
        // and the CREATE that follows has no IF NOT EXISTS.
        m_conn.execute(QStringLiteral("drop table if exists tempPostVars"));
        m_conn.execute(schema::createPostVarsTable(QStringLiteral("tempPostVars")));
        // Leaves idPostVars out, so the new table counts from 1: ids 3, 7 and 20 become 1, 2 and
        // 3.
        m_conn.execute(
            QStringLiteral("insert into tempPostVars (idSite,pname,pvalue)"
                           " select idSite,pname,pvalue from postVars order by idPostVars"));
        // Takes the index postVars_idSite with it, which frees that name for the index made below.
        m_conn.execute(QStringLiteral("drop table postVars"));
        m_conn.execute(schema::createPostVarsTable(QStringLiteral("postVars")));
        m_conn.execute(schema::createPostVarsIndex(QStringLiteral("postVars")));
        // Copies the new ids as they are; AUTOINCREMENT goes on from the highest, so after three
        // variables the next add() gets 4.
        m_conn.execute(QStringLiteral("insert into postVars (idPostVars,idSite,pname,pvalue)"
                                      " select idPostVars,idSite,pname,pvalue from tempPostVars"
                                      " order by idPostVars"));
        transaction.commit();
    } catch (const std::exception &error) {
        qWarning() << "Renumbering POST variables failed; they keep their ids:" << error.what();
    }
}

QString PostVarTable::requestBody(qint16 idSite)
{
    SqliteStatement statement = m_conn.prepare(
        QStringLiteral("select pname,pvalue from postvars where idsite = ?"), {idSite});
    QString body;
    while (statement.next()) {
        // Each pair adds at least its '=', so the body is empty only before the first one: a with
        // 1 and b with an empty value give a=1&b=.
        if (!body.isEmpty())
            body += QLatin1Char('&');
        body += urlEncode(statement.text(0)) + QLatin1Char('=') + urlEncode(statement.text(1));
    }
    return body;
}

} // namespace sentrel
