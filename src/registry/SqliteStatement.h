#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3_stmt;

namespace zv::registry {

class SqliteDatabase;

// One prepared statement: the connection's cached one for sql (a literal,
// see SqliteDatabase::borrow), handed back reset when this goes, or its own
// when the cached one is in use. Parameters and columns count from 1 and 0
// respectively, as in SQLite. Failures throw SqliteFailure.
class SqliteStatement {
public:
    SqliteStatement(const SqliteDatabase& db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    SqliteStatement& bind(int index, std::u16string_view text);
    SqliteStatement& bind(int index, std::int64_t number);
    SqliteStatement& bind(int index, std::span<const std::uint8_t> bytes);

    // True while a row is available.
    bool step();
    void reset();

    std::u16string text(int column) const;
    std::int64_t integer(int column) const;
    std::vector<std::uint8_t> blob(int column) const;

private:
    void check(int rc) const;

    const SqliteDatabase* db_;
    sqlite3_stmt* statement_ = nullptr;
    bool borrowed_ = false;
};

}  // namespace zv::registry
