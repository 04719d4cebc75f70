#include "util/LogoCheck.h"

#include <fstream>

namespace zv::util {

bool checkLogo(const std::string& path, std::ostream& err) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        err << "Не удалось открыть файл с логотипом.\n" << "\n";
        return false;
    }
    unsigned char head[3] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    if (in.gcount() != 3 || head[0] != 0xFF || head[1] != 0xD8 || head[2] != 0xFF) {
        err << "Логотип должен быть в формате JPEG.\n" << "\n";
        return false;
    }
    return true;
}

}  // namespace zv::util
