/*
 * Collects the command-line arguments after the program name and returns StoreTool's exit status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "pki/tools/StoreTool.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return zv::pki::StoreTool(std::cout, std::cerr).run(args);
}
