#include "zvlib/EnvironmentSecret.h"

#include <stdlib.h>
#include <string.h>

#include <cstring>
#include <vector>

extern char** environ;

namespace zv {

bool takeEnvironmentSecret(const char* name, std::string& value) {
    const std::size_t nameLength = std::strlen(name);
    std::vector<char*> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, name, nameLength) != 0 || (*entry)[nameLength] != '=') continue;
        // getenv answers the first entry; so do we.
        if (entries.empty()) value.assign(*entry + nameLength + 1);
        entries.push_back(*entry);
    }
    // Unset first, while the entries still carry the name unsetenv looks
    // for; the bytes stay ours to overwrite (unsetenv frees nothing).
    ::unsetenv(name);
    for (char* entry : entries) ::explicit_bzero(entry, std::strlen(entry));
    return !entries.empty();
}

}  // namespace zv
