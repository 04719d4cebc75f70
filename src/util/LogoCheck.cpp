#include "util/LogoCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "zvlib/UniqueFd.h"

namespace zv::util {

bool checkLogo(const std::string& path, std::ostream& err) {
    // O_NONBLOCK: a named pipe given as the logo must not hold the run up
    // waiting for a writer; such a file (or a device) is no logo to open.
    const Zarvena::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0 || S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) ||
        S_ISBLK(info.st_mode) || S_ISSOCK(info.st_mode)) {
        err << "Не удалось открыть файл с логотипом.\n"
            << "\n";
        return false;
    }
    unsigned char head[3] = {};
    std::size_t got = 0;
    while (got < sizeof head) {
        const ssize_t n = ::read(fd.get(), head + got, sizeof head - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got != 3 || head[0] != 0xFF || head[1] != 0xD8 || head[2] != 0xFF) {
        err << "Логотип должен быть в формате JPEG.\n"
            << "\n";
        return false;
    }
    return true;
}

}  // namespace zv::util
