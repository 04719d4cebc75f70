#include "registry/SqliteDatabase.h"

#include <sqlite3.h>

#include "registry/SqliteFailure.h"

namespace zv::registry {

void SqliteDatabase::Closer::operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }

SqliteDatabase SqliteDatabase::open(const std::string& path, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    // SQLite hands out a handle even when the open fails; it must be closed.
    SqliteDatabase db(raw);
    if (raw == nullptr) throw SqliteFailure(SQLITE_NOMEM, 0, "out of memory opening " + path);
    sqlite3_extended_result_codes(raw, 1);
    if (rc != SQLITE_OK) db.fail(rc);
    return db;
}

void SqliteDatabase::exec(const char* sql) const {
    const int rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) fail(rc);
}

int SqliteDatabase::changes() const noexcept { return sqlite3_changes(db_.get()); }

void SqliteDatabase::fail(int resultCode) const {
    const int code = sqlite3_extended_errcode(db_.get());
    throw SqliteFailure(code != SQLITE_OK ? code : resultCode, sqlite3_system_errno(db_.get()),
                        sqlite3_errmsg(db_.get()));
}

}  // namespace zv::registry
