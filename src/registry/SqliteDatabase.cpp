/*
 * Wraps one SQLite connection and a cache of statements prepared on it. The Connection lives on
 * the heap, so moving a SqliteDatabase leaves the cached statement pointers valid. Every failure
 * goes through fail, which throws the connection's extended error code as a SqliteFailure.
 */
#include "registry/SqliteDatabase.h"

#include <sqlite3.h>

#include "registry/SqliteFailure.h"

namespace zv::registry {

// Finalizing the cached statements first lets sqlite3_close_v2 close the connection at once rather
// than defer it.
SqliteDatabase::Connection::~Connection() {
    for (const Cached& cached : statements) sqlite3_finalize(cached.statement);
    sqlite3_close_v2(db);
}

SqliteDatabase SqliteDatabase::open(const std::string& path, int flags) {
    auto connection = std::make_unique<Connection>();
    const int rc = sqlite3_open_v2(path.c_str(), &connection->db, flags, nullptr);
    // SQLite hands out a handle even when the open fails; it must be closed.
    SqliteDatabase db(std::move(connection));
    if (db.get() == nullptr) throw SqliteFailure(SQLITE_NOMEM, 0, "out of memory opening " + path);
    // Enabled before any call to fail, so that fail reports extended codes.
    sqlite3_extended_result_codes(db.get(), 1);
    if (rc != SQLITE_OK) db.fail(rc);
    return db;
}

void SqliteDatabase::exec(const char* sql) const {
    const int rc = sqlite3_exec(get(), sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(rc);
}

int SqliteDatabase::changes() const noexcept { return sqlite3_changes(get()); }

// Prefers the connection's extended code and falls back to resultCode when the connection reports
// no error.
void SqliteDatabase::fail(int resultCode) const {
    const int code = sqlite3_extended_errcode(get());
    throw SqliteFailure(code != SQLITE_OK ? code : resultCode, sqlite3_system_errno(get()), sqlite3_errmsg(get()));
}

sqlite3_stmt* SqliteDatabase::borrow(const char* sql) const {
    // Matches by address, not by text. A statement already in use is not handed out again, so a
    // nested borrower cannot reset a statement still being stepped.
    for (Cached& cached : connection_->statements) {
        if (cached.sql != sql) continue;
        if (cached.inUse) return nullptr;
        cached.inUse = true;
        return cached.statement;
    }
    // Reserving first means push_back cannot throw after a successful prepare, which would leave
    // the new statement unowned.
    connection_->statements.reserve(connection_->statements.size() + 1);
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v3(get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(statement);
        fail(rc);
    }
    connection_->statements.push_back(Cached{sql, statement, true});
    return statement;
}

// Reset and clear apply to any statement. Only a statement found in the cache is marked free
// again.
void SqliteDatabase::release(sqlite3_stmt* statement) const noexcept {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    for (Cached& cached : connection_->statements)
        if (cached.statement == statement) cached.inUse = false;
}

}  // namespace zv::registry
