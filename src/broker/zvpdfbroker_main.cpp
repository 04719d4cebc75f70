#include "broker/BrokerCommandLine.h"
#include "broker/BrokerProgram.h"

int main(int argc, char** argv) { return zv::broker::runBroker(zv::broker::joinCommandLine(argc, argv)); }
