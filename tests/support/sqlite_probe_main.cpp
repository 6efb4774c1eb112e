// sentrel-sqlite-probe: another program on the database, for tests that need one.
// It opens the file as any SQLite client would, runs one statement, prints each
// row with its columns separated by "|", and closes the file again.
//
//   sentrel-sqlite-probe [--hold] DATABASE SQL
// With --hold it keeps the file open after the statement (a transaction the
// statement began stays open too): it prints "held" and closes the file once
// its standard input ends.
// Exit code 0 on success, 1 with the engine's message on stderr otherwise.
#include <sqlite3.h>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    const bool hold = argc == 4 && std::strcmp(argv[1], "--hold") == 0;
    if (argc != 3 && !hold) {
        std::fputs("usage: sentrel-sqlite-probe [--hold] DATABASE SQL\n", stderr);
        return 2;
    }
    const char *database = argv[argc - 2];
    const char *sql = argv[argc - 1];
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(database, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    sqlite3_stmt *statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            const unsigned char *text = sqlite3_column_text(statement, c);
            std::printf("%s%s", c ? "|" : "", text ? reinterpret_cast<const char *>(text) : "");
        }
        std::printf("\n");
        rc = SQLITE_OK;
    }
    const bool failed = rc != SQLITE_DONE && rc != SQLITE_OK;
    if (failed)
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
    sqlite3_finalize(statement);
    if (hold && !failed) {
        std::printf("held\n");
        std::fflush(stdout);
        while (std::fgetc(stdin) != EOF) { }
    }
    sqlite3_close(db);
    return failed ? 1 : 0;
}
