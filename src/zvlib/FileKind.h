#pragma once

#include <sys/stat.h>

namespace Zarvena {

// What a path is when it should have been a regular file, for messages
// ("a named pipe, not a regular file").
inline const char* fileKindText(unsigned mode) {
    switch (mode & S_IFMT) {
        case S_IFIFO:
            return "a named pipe";
        case S_IFCHR:
        case S_IFBLK:
            return "a device";
        case S_IFSOCK:
            return "a socket";
        case S_IFDIR:
            return "a folder";
        default:
            return "something else";
    }
}

}  // namespace Zarvena
