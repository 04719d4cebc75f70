// zvpdfutil: signs or verifies every PDF document of a folder through the
// PDF host. All of the work is in UtilProgram.
#include <string>
#include <vector>

#include "util/Console.h"
#include "util/ExitStatus.h"
#include "util/UtilProgram.h"

int main(int argc, char** argv) {
    zv::util::Console console = zv::util::Console::standard();
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    return zv::util::exitStatus(zv::util::UtilProgram(console).run(arguments));
}
