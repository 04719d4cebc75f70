#pragma once

#include <memory>
#include <string>

struct sqlite3;

namespace zv::registry {

// Owner of one SQLite connection. Failures throw SqliteFailure.
class SqliteDatabase {
public:
    // sqlite3_open_v2 with the given flags; never creates a file unless the
    // flags ask for it.
    static SqliteDatabase open(const std::string& path, int flags);

    sqlite3* get() const noexcept { return db_.get(); }

    // Runs one or more statements, ignoring any rows they return.
    void exec(const char* sql) const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const noexcept;
    // Throws the connection's current error as a SqliteFailure.
    [[noreturn]] void fail(int resultCode) const;

private:
    struct Closer {
        void operator()(sqlite3* db) const noexcept;
    };
    explicit SqliteDatabase(sqlite3* db) : db_(db) {}

    std::unique_ptr<sqlite3, Closer> db_;
};

}  // namespace zv::registry
