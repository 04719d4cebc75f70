#pragma once

namespace zv::registry {

class SqliteDatabase;

// One transaction, rolled back unless committed. A write transaction takes
// the write lock at its start (BEGIN IMMEDIATE), so concurrent writers wait
// in the busy handler instead of failing on a lock upgrade.
class SqliteTransaction {
public:
    enum class Kind { Read, Write };

    SqliteTransaction(const SqliteDatabase& db, Kind kind);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;

    void commit();

private:
    const SqliteDatabase& db_;
    bool open_ = true;
};

}  // namespace zv::registry
