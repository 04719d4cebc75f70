#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "zvlib/Export.h"

namespace zv::registry {

// The zvreg command: reads, writes, deletes and lists values of a hive for
// administrators and the installer. Arguments are UTF-8.
//
//   zvreg [--machine|--user] get KEY NAME
//   zvreg [--machine|--user] set KEY NAME TYPE DATA   (dword, sz, expand_sz, binary)
//   zvreg [--machine|--user] delete KEY [NAME]
//   zvreg [--machine|--user] list KEY
//   zvreg --help | --version
class ZV_EXPORT RegTool {
public:
    static constexpr int kExitOk = 0;
    static constexpr int kExitFailed = 1;  // the registry refused the operation
    static constexpr int kExitUsage = 2;   // bad command line

    RegTool(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    // `args` excludes the program name. Returns the exit status.
    int run(const std::vector<std::string>& args);

    static const char* usage();

private:
    int usageError(const std::string& message);

    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace zv::registry
