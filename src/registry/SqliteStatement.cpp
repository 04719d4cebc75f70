/*
 * Wraps one SQLite prepared statement through its whole use: the constructor takes the
 * connection's cached statement for the SQL or prepares a private one, the bind overloads fill
 * parameters and chain, step walks the result rows, and text, integer and blob copy column values
 * out of the current row. A statement is reused by calling reset, which rewinds it and clears
 * every binding. The destructor hands a borrowed statement back to the database and finalizes a
 * private one. Every SQLite error code other than OK, ROW or DONE goes to the database's fail.
 */
#include "registry/SqliteStatement.h"

#include <sqlite3.h>

#include "registry/SqliteDatabase.h"

namespace zv::registry {

SqliteStatement::SqliteStatement(const SqliteDatabase& db, const char* sql) : db_(&db) {
    // borrow gives nullptr when no cached statement is free, and only then is a private one
    // prepared below.
    statement_ = db.borrow(sql);
    if (statement_ != nullptr) {
        borrowed_ = true;
        return;
    }
    const int rc = sqlite3_prepare_v2(db.get(), sql, -1, &statement_, nullptr);
    if (rc != SQLITE_OK) {
        // The handle is finalized here because a constructor that leaves by an exception never
        // runs the destructor; sqlite3_finalize accepts a null handle.
        sqlite3_finalize(statement_);
        db.fail(rc);
    }
}

SqliteStatement::~SqliteStatement() {
    if (borrowed_)
        db_->release(statement_);
    else
        sqlite3_finalize(statement_);
}

SqliteStatement& SqliteStatement::bind(int index, std::u16string_view text) {
    // A null pointer would bind SQL NULL, not the empty text.
    const char16_t* data = text.empty() ? u"" : text.data();
    // The length is in bytes, two per code unit, so "ab" binds as 4 bytes; SQLITE_TRANSIENT makes
    // SQLite copy the data, so the view may end once the call returns.
    check(sqlite3_bind_text16(statement_, index, data, static_cast<int>(text.size() * sizeof(char16_t)),
                              SQLITE_TRANSIENT));
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::int64_t number) {
    check(sqlite3_bind_int64(statement_, index, number));
    return *this;
}

SqliteStatement& SqliteStatement::bind(int index, std::span<const std::uint8_t> bytes) {
    // Likewise: empty data must stay an empty blob.
    if (bytes.empty())
        check(sqlite3_bind_zeroblob(statement_, index, 0));
    else
        check(sqlite3_bind_blob64(statement_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
    return *this;
}

bool SqliteStatement::step() {
    // SQLITE_ROW means a row is ready to read and SQLITE_DONE means the statement has finished;
    // any other code is handed to fail.
    const int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    db_->fail(rc);
}

void SqliteStatement::reset() {
    sqlite3_reset(statement_);
    // Clearing the bindings after the reset leaves every parameter NULL, so a value bound for one
    // use cannot leak into the next.
    sqlite3_clear_bindings(statement_);
}

std::u16string SqliteStatement::text(int column) const {
    const auto* data = static_cast<const char16_t*>(sqlite3_column_text16(statement_, column));
    // The byte count is read after the text call because SQLite reports it for the form the value
    // was last converted to.
    const int bytes = sqlite3_column_bytes16(statement_, column);
    // A NULL column gives an empty string.
    if (data == nullptr) return {};
    return std::u16string(data, static_cast<std::size_t>(bytes) / sizeof(char16_t));
}

std::int64_t SqliteStatement::integer(int column) const { return sqlite3_column_int64(statement_, column); }

std::vector<std::uint8_t> SqliteStatement::blob(int column) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
    const int bytes = sqlite3_column_bytes(statement_, column);
    // A NULL column and a zero-length blob both give an empty vector.
    if (data == nullptr || bytes <= 0) return {};
    return std::vector<std::uint8_t>(data, data + bytes);
}

void SqliteStatement::check(int rc) const {
    if (rc != SQLITE_OK) db_->fail(rc);
}

}  // namespace zv::registry
