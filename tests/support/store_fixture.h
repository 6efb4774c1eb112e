#pragma once

#include "base/clock.h"
#include "store/password_protector.h"
#include "store/sqlite_connection.h"
#include "store/store.h"
#include "support/temp_program_dir.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <QTimeZone>
#include <QVariant>
#include <QVariantList>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>

// Readable failure messages for Qt values: one line, control characters escaped.
inline void PrintTo(const QString &text, std::ostream *os)
{
    QString shown;
    for (const QChar ch : text) {
        if (ch == u'\r')
            shown += QStringLiteral("\\r");
        else if (ch == u'\n')
            shown += QStringLiteral("\\n");
        else if (ch == u'\t')
            shown += QStringLiteral("\\t");
        else if (ch.unicode() < 0x20)
            shown += QStringLiteral("\\x%1").arg(ch.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += ch;
    }
    *os << '"' << shown.toStdString() << '"';
}

inline void PrintTo(const QVariant &value, std::ostream *os)
{
    if (value.isNull()) {
        *os << "null " << (value.isValid() ? value.typeName() : "QVariant");
    } else {
        *os << value.typeName() << '(';
        PrintTo(value.toString(), os);
        *os << ')';
    }
}

inline void PrintTo(const QDateTime &time, std::ostream *os)
{
    *os << (time.isValid() ? time.toUTC().toString(Qt::ISODate).toStdString()
                           : "invalid date-time");
}

namespace sentrel::test {

// A UTC date-time written as "YYYY-MM-DD HH:MM:SS".
inline QDateTime utcAt(const QString &text)
{
    return QDateTime(QDate::fromString(text.left(10), Qt::ISODate),
        QTime::fromString(text.mid(11), Qt::ISODate), QTimeZone::utc());
}

// A text for a table of cases, with a short name for the case.
struct NamedText
{
    const char *name;
    QString text;
};

inline void PrintTo(const NamedText &named, std::ostream *os)
{
    *os << named.name;
}

// Texts that a store built statements from by hand would break: quotes, the
// column separator "|", SQL that must stay data, and characters beyond ASCII.
inline QList<NamedText> awkwardTexts()
{
    return {
        {"Apostrophe", QStringLiteral("it's")},
        {"TwoQuotes", QStringLiteral("''")},
        {"Pipes", QStringLiteral("a|b||c")},
        {"SqlAsData", QStringLiteral("x'; drop table sites; --")},
        {"MixedQuotes", QStringLiteral("\"double\" and 'single' | pipe")},
        {"NonAsciiAndControls", QStringLiteral("caf\u00e9 \u20ac \u4e2d\r\nline two\ttab")},
    };
}

// Changes the settings through their typed record, as the setup dialog saves
// them: change(values) edits what the store answers, which is then saved.
template <typename Change> void changeSettings(m &store, Change &&change)
{
    Settings values = store.settings();
    change(values);
    store.saveSettings(values);
}

// Changes a stored site through its typed record, as the site editor saves it.
template <typename Change> void changeSite(m &store, qint16 idSite, Change &&change)
{
    std::optional<Site> site = store.site(idSite);
    ASSERT_TRUE(site) << "no site " << idSite;
    change(*site);
    store.saveSite(*site);
}

// A store on a fresh program directory whose clock the test moves.
class StoreTest : public ::testing::Test
{
protected:
    StoreTest()
        : clock(utcAt(QStringLiteral("2026-03-10 10:00:30"))), key(PasswordProtector::generateKey())
    {
        reopen();
    }

    // Closes the store and opens a new one on the same directory and key.
    void reopen()
    {
        store.reset();
        store = std::make_unique<m>(dir.path(), PasswordProtector(key), clock);
    }

    void setNow(const QString &utcText) { clock.setNowUtc(utcAt(utcText)); }

    void setLastChecked(qint16 idSite, const QString &utcText)
    {
        store->connection().run(
            QStringLiteral("update sites set lastChecked = ? where idSite = ?"), {utcText, idSite});
    }

    // Every row a statement answers, each as its column values.
    QList<QVariantList> rows(const QString &sql, std::initializer_list<QVariant> values = {})
    {
        return rowsOf(store->connection(), sql, values);
    }

    static QList<QVariantList> rowsOf(SqliteConnection &connection, const QString &sql,
        std::initializer_list<QVariant> values = {})
    {
        SqliteStatement statement = connection.prepare(sql, values);
        QList<QVariantList> result;
        while (statement.next()) {
            QVariantList row;
            for (int c = 0; c < statement.columnCount(); ++c)
                row.append(statement.value(c));
            result.append(row);
        }
        return result;
    }

    // The first column of the first row (a null QVariant when there is no row).
    QVariant scalar(const QString &sql, std::initializer_list<QVariant> values = {})
    {
        const QList<QVariantList> all = rowsOf(store->connection(), sql, values);
        return all.isEmpty() || all.first().isEmpty() ? QVariant() : all.first().first();
    }

    TempProgramDir dir;
    ManualClock clock;
    QByteArray key;
    std::unique_ptr<m> store;
};

template <typename Param>
class StoreTestWithParam : public StoreTest, public ::testing::WithParamInterface<Param>
{
};

} // namespace sentrel::test
