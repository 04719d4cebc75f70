#include <iostream>
#include <string>
#include <vector>

#include "broker/BrokerCommandLine.h"
#include "broker/BrokerHelp.h"
#include "broker/BrokerProgram.h"

int main(int argc, char** argv) {
    // Answered before the core is bound, so they work without an installation.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (const auto answered = zv::broker::answerHelpOrVersion(arguments, std::cout)) return *answered;
    return zv::broker::runBroker(zv::broker::joinCommandLine(argc, argv));
}
