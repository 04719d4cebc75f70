#pragma once

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <functional>

namespace zv::viewer {

// What tells one state of a file from another without reading it.
struct FileStamp {
    bool exists = false;
    std::int64_t size = 0;
    QDateTime modified;

    bool operator==(const FileStamp& other) const {
        return exists == other.exists && size == other.size && modified == other.modified;
    }
    bool operator!=(const FileStamp& other) const { return !(*this == other); }
};
FileStamp stampOf(const QString& path);

// Watches the open document's file. Another program writing it (an
// incremental update appended, the file replaced or removed) calls back
// once the writes have settled; changed() also compares the stamp taken
// when the file was last shown, for the checks before a validation.
class DocumentWatch {
public:
    enum class Change { Modified, Removed };
    explicit DocumentWatch(std::function<void(Change)> onChange);

    void watch(const QString& path);  // takes the file's stamp now
    void stop();
    // The file as it is now is the one shown (after reloading it).
    void accept();
    bool changed() const;
    const QString& path() const { return path_; }

private:
    void noticed();
    void settle();

    QFileSystemWatcher watcher_;
    QTimer settle_;
    QString path_;
    FileStamp stamp_;
    std::function<void(Change)> onChange_;
};

}  // namespace zv::viewer
