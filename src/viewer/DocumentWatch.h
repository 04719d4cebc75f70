#pragma once

#include <QFileSystemWatcher>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

#include "viewer/FileStamp.h"

namespace zv::viewer {

// The file's stamp; none when it is not there (or cannot be read).
std::optional<FileStamp> stampOf(const QString& path);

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
    std::optional<FileStamp> stamp_;
    std::function<void(Change)> onChange_;
};

}  // namespace zv::viewer
