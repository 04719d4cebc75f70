#include "registry/SqliteTransaction.h"

#include <sqlite3.h>

#include "registry/SqliteDatabase.h"

namespace zv::registry {

SqliteTransaction::SqliteTransaction(const SqliteDatabase& db, Kind kind) : db_(db) {
    db_.exec(kind == Kind::Write ? "BEGIN IMMEDIATE" : "BEGIN");
}

SqliteTransaction::~SqliteTransaction() {
    // After a failed statement SQLite may already have rolled back; a second
    // rollback then fails harmlessly.
    if (open_) sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::commit() {
    db_.exec("COMMIT");
    open_ = false;
}

}  // namespace zv::registry
