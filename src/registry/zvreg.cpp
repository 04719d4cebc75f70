/*
 * Hands every argument after the program name to RegTool, which writes to standard output and
 * standard error, and returns its result as the exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "registry/RegTool.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    zv::registry::RegTool tool(std::cout, std::cerr);
    return tool.run(args);
}
