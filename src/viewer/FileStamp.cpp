/*
 * Stamps a file from one open handle: fstat gives its size and its change time in nanoseconds, and
 * a SHA-256 hex digest covers up to its last 64 KiB. Failing to open, stat, seek or read the whole
 * tail gives no stamp.
 */
#include "viewer/FileStamp.h"

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QFile>
#include <algorithm>

namespace zv::viewer {
namespace {

constexpr qint64 kTail = 64 * 1024;

}  // namespace

std::optional<FileStamp> FileStamp::of(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    struct stat info {};
    if (::fstat(file.handle(), &info) != 0) return std::nullopt;
    FileStamp stamp;
    stamp.size = static_cast<std::uint64_t>(info.st_size);
    stamp.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    // A 100 KiB file is read from 36 KiB on; a file under 64 KiB is read from its start.
    const qint64 from = std::max<qint64>(0, static_cast<qint64>(info.st_size) - kTail);
    if (!file.seek(from)) return std::nullopt;
    const QByteArray tail = file.read(kTail);
    if (tail.size() != static_cast<qint64>(info.st_size) - from) return std::nullopt;
    stamp.tailDigest = QCryptographicHash::hash(tail, QCryptographicHash::Sha256).toHex().toStdString();
    return stamp;
}

}  // namespace zv::viewer
