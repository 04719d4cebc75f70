#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zv::testsvc {

// One parsed HTTP/1.x request. Header names are lower case.
struct HttpRequest {
    std::string method;
    std::string target;
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first header of that (lower-case) name, or nullptr.
    const std::string* header(std::string_view name) const {
        for (const auto& [key, value] : headers)
            if (key == name) return &value;
        return nullptr;
    }

    // The target without its query.
    std::string_view path() const {
        std::string_view t = target;
        return t.substr(0, t.find('?'));
    }
};

}  // namespace zv::testsvc
