#include "viewer/DocumentWatch.h"

#include <QFileInfo>

namespace zv::viewer {
namespace {

// How long the file must stay still before it counts as changed: a writer
// appends an update in several writes.
constexpr int kSettleMs = 200;

}  // namespace

std::optional<FileStamp> stampOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) return std::nullopt;
    return FileStamp::of(path.toStdString());
}

DocumentWatch::DocumentWatch(std::function<void(Change)> onChange) : onChange_(std::move(onChange)) {
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    QObject::connect(&settle_, &QTimer::timeout, [this] { settle(); });
    QObject::connect(&watcher_, &QFileSystemWatcher::fileChanged, [this] { noticed(); });
    // A file replaced by rename leaves the watch: its folder tells.
    QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, [this] { noticed(); });
}

void DocumentWatch::watch(const QString& path) {
    stop();
    path_ = path;
    stamp_ = stampOf(path);
    watcher_.addPath(path);
    watcher_.addPath(QFileInfo(path).absolutePath());
}

void DocumentWatch::stop() {
    settle_.stop();
    if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    path_.clear();
    stamp_ = {};
}

void DocumentWatch::accept() {
    stamp_ = stampOf(path_);
    if (stamp_ && !watcher_.files().contains(path_)) watcher_.addPath(path_);
}

bool DocumentWatch::changed() const { return !path_.isEmpty() && stampOf(path_) != stamp_; }

void DocumentWatch::noticed() {
    if (!path_.isEmpty()) settle_.start();
}

void DocumentWatch::settle() {
    if (!changed()) return;
    const std::optional<FileStamp> now = stampOf(path_);
    if (!now) {
        // Said once; the shown pages stay.
        stamp_ = now;
        onChange_(Change::Removed);
        return;
    }
    onChange_(Change::Modified);
}

}  // namespace zv::viewer
