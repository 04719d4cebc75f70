#include "registry/Hive.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "registry/CorruptHiveReport.h"
#include "registry/HiveFile.h"
#include "registry/HivePath.h"
#include "registry/KeyPath.h"
#include "registry/RegistryError.h"
#include "registry/SqliteFailure.h"
#include "registry/SqliteStatement.h"
#include "registry/SqliteTransaction.h"
#include "zvlib/TextCodec.h"

namespace zv::registry {
namespace {

// "ZVRG" in the database header marks a settings hive; the user version is
// the layout below.
constexpr std::int64_t kApplicationId = 0x5A565247;
constexpr std::int64_t kSchemaVersion = 1;
// Generous: a writer holds the lock for milliseconds, but a busy machine
// with many processes starting at once must not turn waiting into failure.
constexpr int kBusyTimeoutMs = 10000;

constexpr const char* kCreateSchema =
    "CREATE TABLE keys(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE);"
    "CREATE TABLE vals(id INTEGER PRIMARY KEY, key INTEGER NOT NULL REFERENCES keys(id),"
    " name TEXT NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(key, name));"
    "INSERT INTO keys(path) VALUES('');"
    "PRAGMA application_id = 1515606599;"
    "PRAGMA user_version = 1;";
static_assert(kApplicationId == 1515606599);

enum class SchemaState { Empty, Ready, Foreign };

std::string utf8(std::u16string_view text) { return Zarvena::text::utf16ToUtf8(std::u16string(text)); }

std::int64_t single(const SqliteDatabase& db, const char* sql) {
    SqliteStatement statement(db, sql);
    return statement.step() ? statement.integer(0) : 0;
}

// The layout as the hive's header and schema give it. `readyAt` is the
// schema version at which this connection last found the layout ready, or
// -1: while the header says the same, the tables need not be counted again
// (only a schema change adds or drops them).
SchemaState schemaState(const SqliteDatabase& db, std::int64_t& readyAt) {
    // Plain pragmas, each a prepared statement of the connection: the
    // pragma_* table functions would parse a statement of their own at
    // every read.
    const std::int64_t schemaVersion = single(db, "PRAGMA schema_version");
    const std::int64_t applicationId = single(db, "PRAGMA application_id");
    const std::int64_t version = single(db, "PRAGMA user_version");
    const bool ours = applicationId == kApplicationId && version == kSchemaVersion;
    if (ours && readyAt >= 0 && schemaVersion == readyAt) return SchemaState::Ready;
    readyAt = -1;

    SqliteStatement tables(db,
                           "SELECT (SELECT count(*) FROM sqlite_schema),"
                           " (SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name IN ('keys', 'vals'))");
    if (!tables.step()) return SchemaState::Foreign;
    if (applicationId == 0 && version == 0 && tables.integer(0) == 0) return SchemaState::Empty;
    if (ours && tables.integer(1) == 2) {
        readyAt = schemaVersion;
        return SchemaState::Ready;
    }
    return SchemaState::Foreign;
}

SchemaState schemaState(const SqliteDatabase& db) {
    std::int64_t unknown = -1;
    return schemaState(db, unknown);
}

bool isCorruption(const SqliteFailure& failure) {
    const int primary = failure.resultCode() & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::uint32_t codeFromErrno(int err, std::uint32_t fallback) {
    switch (err) {
        case EACCES:
        case EPERM:
        case EROFS:
            return error::kAccessDenied;
        case ENOENT:
            return error::kFileNotFound;
        case ENOTDIR:
            return error::kPathNotFound;
        case ENOSPC:
        case EDQUOT:
            return error::kDiskFull;
        case ENOMEM:
            return error::kOutOfMemory;
        default:
            return fallback;
    }
}

RegistryError translate(const SqliteFailure& failure, Access access, const std::filesystem::path& path) {
    const std::uint32_t ioFallback = access == Access::Read ? error::kCantRead : error::kCantWrite;
    std::uint32_t code = ioFallback;
    switch (failure.resultCode() & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            code = error::kBusy;
            break;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            code = error::kAccessDenied;
            break;
        case SQLITE_CANTOPEN:
            code = codeFromErrno(failure.systemErrno(), error::kCantOpen);
            break;
        case SQLITE_IOERR:
            code = codeFromErrno(failure.systemErrno(), ioFallback);
            break;
        case SQLITE_FULL:
            code = error::kDiskFull;
            break;
        case SQLITE_NOMEM:
            code = error::kOutOfMemory;
            break;
        case SQLITE_TOOBIG:
            code = error::kInvalidParameter;
            break;
        default:
            break;
    }
    return RegistryError(code, path.string() + ": " + failure.what());
}

RegistryError notFound(const std::filesystem::path& path, std::u16string_view key,
                       std::optional<std::u16string_view> name = std::nullopt) {
    std::string what = path.string() + ": key \"" + utf8(key) + "\"";
    if (name)
        what += " has no value \"" + utf8(*name) + "\"";
    else
        what += " not found";
    return RegistryError(error::kFileNotFound, what);
}

// Creates the folders of the hive's path that are missing, with the mode
// given (the current user's settings are nobody else's business).
void ensureFolder(const std::filesystem::path& folder, mode_t mode) {
    if (folder.empty()) return;
    std::filesystem::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (mkdir(partial.c_str(), mode) == 0 || errno == EEXIST) continue;
        const int err = errno;
        throw RegistryError(codeFromErrno(err, error::kCantOpen),
                            partial.string() + ": cannot create the settings folder: " + std::strerror(err));
    }
}

std::optional<std::int64_t> keyId(const SqliteDatabase& db, const std::u16string& canonical) {
    SqliteStatement statement(db, "SELECT id FROM keys WHERE path = ?1");
    statement.bind(1, canonical);
    if (!statement.step()) return std::nullopt;
    return statement.integer(0);
}

std::int64_t ensureKey(const SqliteDatabase& db, const std::u16string& canonical) {
    SqliteStatement insert(db, "INSERT OR IGNORE INTO keys(path) VALUES(?1)");
    for (const auto& path : keyPathChain(canonical)) {
        insert.bind(1, path);
        insert.step();
        insert.reset();
    }
    return keyId(db, canonical).value_or(0);
}

// Every key strictly below a key other than the root: its paths start with
// canonical + '\'. In UTF-8 order they all lie between that prefix and
// canonical + ']' (']' is the code point after '\').
struct Subtree {
    explicit Subtree(const std::u16string& canonical) : prefix(canonical + u"\\"), end(canonical + u"]") {}
    std::u16string prefix;
    std::u16string end;
};

}  // namespace

Hive::Hive(HiveId id, Access access, std::filesystem::path path, SqliteDatabase db)
    : id_(id), access_(access), path_(std::move(path)), db_(std::move(db)) {}

Hive::Hive(Hive&&) noexcept = default;
Hive& Hive::operator=(Hive&&) noexcept = default;
Hive::~Hive() = default;

Hive Hive::open(HiveId id, Access access) {
    std::filesystem::path path = hivePath(id);
    refuseIrregularHive(path);
    try {
        if (access == Access::Read) {
            // Checked first so that the answer for a missing hive is "not
            // found" and nothing is created on disk by a reader.
            struct stat info {};
            if (stat(path.c_str(), &info) != 0) {
                const int err = errno;
                throw RegistryError(codeFromErrno(err, error::kCantOpen), path.string() + ": " + std::strerror(err));
            }
            SqliteDatabase db = SqliteDatabase::open(path.string(), SQLITE_OPEN_READONLY);
            sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
            return Hive(id, access, std::move(path), std::move(db));
        }

        // A PDF host in protected mode takes write access to the user's
        // settings away from its plug-ins, as a sandbox would.
        if (const char* denied = std::getenv("ZVPDF_USER_HIVE_READ_ONLY");
            id == HiveId::CurrentUser && denied != nullptr && *denied != '\0' && std::strcmp(denied, "0") != 0)
            throw RegistryError(error::kAccessDenied,
                                path.string() + ": writing settings is denied here (protected mode)");
        ensureFolder(path.parent_path(), id == HiveId::CurrentUser ? 0700 : 0755);
        SqliteDatabase db = SqliteDatabase::open(path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        // SQLite quietly falls back to reading when the file is not writable.
        if (sqlite3_db_readonly(db.get(), "main") == 1)
            throw RegistryError(error::kAccessDenied, path.string() + ": the settings hive is read-only");
        sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
        // Someone else's file must not even get its journal mode changed.
        SchemaState state = SchemaState::Empty;
        {
            SqliteTransaction transaction(db, SqliteTransaction::Kind::Read);
            state = schemaState(db);
            transaction.commit();
        }
        if (state == SchemaState::Foreign) {
            reportCorruptHive(path, "not a settings hive");
            throw RegistryError(error::kBadDb, path.string() + ": not a settings hive; left unchanged");
        }
        if (id == HiveId::CurrentUser) {
            // WAL lets readers and writers of the user's hive run side by
            // side. The machine hive keeps the rollback journal: WAL needs
            // its side files created next to the hive, which users reading
            // a root-owned /etc/zarvena cannot do. A failure here (a lock
            // held too long) is left to the write transaction to report.
            try {
                db.exec("PRAGMA journal_mode = WAL");
            } catch (const SqliteFailure&) {}
        }
        return Hive(id, access, std::move(path), std::move(db));
    } catch (const SqliteFailure& failure) {
        if (access == Access::Write && isCorruption(failure)) {
            reportCorruptHive(path, failure.what());
            throw RegistryError(error::kBadDb, path.string() + ": the settings hive is damaged; left unchanged");
        }
        throw translate(failure, access, path);
    }
}

template <typename Fn>
auto Hive::read(Fn&& fn) const -> decltype(fn(false)) {
    try {
        SqliteTransaction transaction(db_, SqliteTransaction::Kind::Read);
        const SchemaState state = schemaState(db_, readyAt_);
        if (state == SchemaState::Foreign) reportCorruptHive(path_, "not a settings hive");
        auto result = fn(state == SchemaState::Ready);
        transaction.commit();
        return result;
    } catch (const SqliteFailure& failure) {
        if (!isCorruption(failure)) throw translate(failure, Access::Read, path_);
        reportCorruptHive(path_, failure.what());
    }
    // A damaged hive reads as an empty one; fn must not touch the database.
    return fn(false);
}

template <typename Fn>
void Hive::write(Fn&& fn) {
    if (access_ != Access::Write)
        throw RegistryError(error::kAccessDenied, path_.string() + ": the settings hive was opened for reading");
    try {
        SqliteTransaction transaction(db_, SqliteTransaction::Kind::Write);
        switch (schemaState(db_)) {
            case SchemaState::Empty:
                db_.exec(kCreateSchema);
                break;
            case SchemaState::Foreign:
                reportCorruptHive(path_, "not a settings hive");
                throw RegistryError(error::kBadDb, path_.string() + ": not a settings hive; left unchanged");
            case SchemaState::Ready:
                break;
        }
        fn();
        transaction.commit();
    } catch (const SqliteFailure& failure) {
        if (!isCorruption(failure)) throw translate(failure, Access::Write, path_);
        reportCorruptHive(path_, failure.what());
        throw RegistryError(error::kBadDb, path_.string() + ": the settings hive is damaged; left unchanged");
    }
}

Value Hive::value(std::u16string_view key, std::u16string_view name) const {
    const std::u16string canonical = normaliseKeyPath(key);
    return read([&](bool ready) -> Value {
        if (ready) {
            SqliteStatement statement(db_,
                                      "SELECT v.type, v.data FROM vals v JOIN keys k ON k.id = v.key"
                                      " WHERE k.path = ?1 AND v.name = ?2");
            statement.bind(1, canonical).bind(2, name);
            if (statement.step())
                return Value{std::u16string(name), static_cast<std::uint32_t>(statement.integer(0)), statement.blob(1)};
        }
        throw notFound(path_, canonical, name);
    });
}

std::vector<Value> Hive::values(std::u16string_view key) const {
    const std::u16string canonical = normaliseKeyPath(key);
    return read([&](bool ready) {
        std::vector<Value> result;
        if (!ready) {
            if (canonical.empty()) return result;
            throw notFound(path_, canonical);
        }
        const auto id = keyId(db_, canonical);
        if (!id) throw notFound(path_, canonical);
        SqliteStatement statement(db_, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id");
        statement.bind(1, *id);
        while (statement.step())
            result.push_back(
                Value{statement.text(0), static_cast<std::uint32_t>(statement.integer(1)), statement.blob(2)});
        return result;
    });
}

std::vector<std::u16string> Hive::subkeys(std::u16string_view key) const {
    const std::u16string canonical = normaliseKeyPath(key);
    return read([&](bool ready) {
        std::vector<std::u16string> result;
        if (!ready) {
            if (canonical.empty()) return result;
            throw notFound(path_, canonical);
        }
        if (!keyId(db_, canonical)) throw notFound(path_, canonical);
        // Below the root lies every key but the root itself.
        const std::u16string prefix = canonical.empty() ? std::u16string() : Subtree(canonical).prefix;
        SqliteStatement statement(db_, canonical.empty()
                                           ? "SELECT path FROM keys WHERE path <> '' ORDER BY path"
                                           : "SELECT path FROM keys WHERE path > ?1 AND path < ?2 ORDER BY path");
        if (!canonical.empty()) {
            const Subtree subtree(canonical);
            statement.bind(1, subtree.prefix).bind(2, subtree.end);
        }
        while (statement.step()) {
            const std::u16string path = statement.text(0);
            if (path.size() <= prefix.size()) continue;
            std::u16string child = path.substr(prefix.size());
            if (child.find(u'\\') == std::u16string::npos) result.push_back(std::move(child));
        }
        return result;
    });
}

bool Hive::keyExists(std::u16string_view key) const {
    const std::u16string canonical = normaliseKeyPath(key);
    return read([&](bool ready) { return ready ? keyId(db_, canonical).has_value() : canonical.empty(); });
}

void Hive::createKey(std::u16string_view key) {
    const std::u16string canonical = normaliseKeyPath(key);
    write([&] { ensureKey(db_, canonical); });
}

void Hive::setValue(std::u16string_view key, std::u16string_view name, std::uint32_t type,
                    std::span<const std::uint8_t> data) {
    const std::u16string canonical = normaliseKeyPath(key);
    write([&] {
        const std::int64_t id = ensureKey(db_, canonical);
        // An upsert keeps the row, and so the value's place in the enumeration.
        SqliteStatement statement(db_,
                                  "INSERT INTO vals(key, name, type, data) VALUES(?1, ?2, ?3, ?4)"
                                  " ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
        statement.bind(1, id).bind(2, name).bind(3, static_cast<std::int64_t>(type)).bind(4, data);
        statement.step();
    });
}

void Hive::deleteValue(std::u16string_view key, std::u16string_view name) {
    const std::u16string canonical = normaliseKeyPath(key);
    write([&] {
        const auto id = keyId(db_, canonical);
        if (!id) throw notFound(path_, canonical);
        SqliteStatement statement(db_, "DELETE FROM vals WHERE key = ?1 AND name = ?2");
        statement.bind(1, *id).bind(2, name);
        statement.step();
        if (db_.changes() == 0) throw notFound(path_, canonical, name);
    });
}

void Hive::deleteKey(std::u16string_view key) {
    const std::u16string canonical = normaliseKeyPath(key);
    if (canonical.empty())
        throw RegistryError(error::kInvalidParameter, path_.string() + ": the root key cannot be deleted");
    write([&] {
        if (!keyId(db_, canonical)) throw notFound(path_, canonical);
        const Subtree subtree(canonical);
        SqliteStatement values(db_,
                               "DELETE FROM vals WHERE key IN"
                               " (SELECT id FROM keys WHERE path = ?1 OR (path > ?2 AND path < ?3))");
        values.bind(1, canonical).bind(2, subtree.prefix).bind(3, subtree.end);
        values.step();
        SqliteStatement keys(db_, "DELETE FROM keys WHERE path = ?1 OR (path > ?2 AND path < ?3)");
        keys.bind(1, canonical).bind(2, subtree.prefix).bind(3, subtree.end);
        keys.step();
    });
}

}  // namespace zv::registry
