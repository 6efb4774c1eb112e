#pragma once
// Fills a benchmark database fast: one prepared insert, bound and run again
// and again inside the caller's transaction.

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace sentrel::bench {

// A statement prepared once and run for many rows inside the population's transaction.
class BulkInsert
{
public:
    BulkInsert(sqlite3 *db, const char *sql) : m_db(db)
    {
        check(sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr));
    }
    ~BulkInsert() { sqlite3_finalize(m_statement); }
    BulkInsert(const BulkInsert &) = delete;
    BulkInsert &operator=(const BulkInsert &) = delete;

    void bind(int position, int value) { check(sqlite3_bind_int(m_statement, position, value)); }
    void bind(int position, const std::string &value)
    {
        check(sqlite3_bind_text(
            m_statement, position, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT));
    }
    void bindNull(int position) { check(sqlite3_bind_null(m_statement, position)); }
    void run()
    {
        if (sqlite3_step(m_statement) != SQLITE_DONE)
            fail();
        check(sqlite3_reset(m_statement));
    }

private:
    void check(int rc) const
    {
        if (rc != SQLITE_OK)
            fail();
    }
    [[noreturn]] void fail() const { throw std::runtime_error(sqlite3_errmsg(m_db)); }

    sqlite3 *m_db;
    sqlite3_stmt *m_statement = nullptr;
};

} // namespace sentrel::bench
