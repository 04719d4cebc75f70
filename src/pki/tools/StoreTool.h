#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace zv::pki {

// The zvpdfstore command line: import, list, remove and trust certificates of
// the user's stores, protect key files with a PIN, and make a key with its
// certificate request. Output is UTF-8; a PIN
// is never written anywhere.
class StoreTool {
public:
    StoreTool(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    // args without the program name. Returns the exit status: 0 success,
    // 1 failure, 2 usage error.
    int run(const std::vector<std::string>& args);

    static constexpr int ExitOk = 0;
    static constexpr int ExitFailure = 1;
    static constexpr int ExitUsage = 2;

private:
    struct Options;
    int import(const Options& options);
    int importFromToken(const Options& options);
    int tokens(const Options& options);
    int list(const Options& options);
    int remove(const Options& options);
    int trust(const Options& options);
    int protectKey(const Options& options);
    int request(const Options& options);
    void help();

    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace zv::pki
