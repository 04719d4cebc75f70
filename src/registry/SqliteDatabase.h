#pragma once

#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zv::registry {

// Owner of one SQLite connection and of the statements prepared on it.
// Failures throw SqliteFailure.
class SqliteDatabase {
public:
    // sqlite3_open_v2 with the given flags; never creates a file unless the
    // flags ask for it.
    static SqliteDatabase open(const std::string& path, int flags);

    sqlite3* get() const noexcept { return connection_->db; }

    // Runs one or more statements, ignoring any rows they return.
    void exec(const char* sql) const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const noexcept;
    // Throws the connection's current error as a SqliteFailure.
    [[noreturn]] void fail(int resultCode) const;

    // The statement for sql, prepared once per connection: a connection kept
    // open reads a setting for a few steps instead of a parse each time. sql
    // must be a string that lives as long as the connection (a literal); it
    // is known by its address. Null when that statement is in use already;
    // the caller then prepares its own. Hand it back with release().
    sqlite3_stmt* borrow(const char* sql) const;
    // Resets the statement and clears its parameters for the next borrower.
    void release(sqlite3_stmt* statement) const noexcept;

private:
    struct Cached {
        const char* sql;
        sqlite3_stmt* statement;
        bool inUse;
    };
    struct Connection {
        sqlite3* db = nullptr;
        std::vector<Cached> statements;
        ~Connection();
    };
    explicit SqliteDatabase(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}

    std::unique_ptr<Connection> connection_;
};

}  // namespace zv::registry
