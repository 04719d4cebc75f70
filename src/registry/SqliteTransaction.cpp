#include "registry/SqliteTransaction.h"

#include <sqlite3.h>

#include "registry/SqliteDatabase.h"
#include "registry/SqliteStatement.h"

namespace zv::registry {

SqliteTransaction::SqliteTransaction(const SqliteDatabase& db, Kind kind) : db_(db) {
    SqliteStatement(db_, kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN").step();
}

SqliteTransaction::~SqliteTransaction() {
    // After a failed statement SQLite may already have rolled back; a second
    // rollback then fails harmlessly.
    if (open_) sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::commit() {
    SqliteStatement(db_, "COMMIT").step();
    open_ = false;
}

}  // namespace zv::registry
