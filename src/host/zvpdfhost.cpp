// zvpdfhost: a thin shell over HostTool.
#include <iostream>
#include <string>
#include <vector>

#include "host/HostTool.h"

int main(int argc, char** argv) {
    return zv::host::runHostTool(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
