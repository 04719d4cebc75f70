#pragma once

#include <csignal>

namespace zv::batch {

// While an object lives, SIGINT and SIGTERM only ask the running batch to
// stop: the document in hand is finished or rolled back, the run ends with
// ERROR_CANCELLED. A second such signal has the default effect at once
// (every output is written under a temporary name first, so even that
// leaves no wrong document). SIGPIPE is ignored, so a console whose reader
// went away (`| head`) fails its writes instead of killing the run half-way
// through a document. The previous dispositions come back at the end.
//
// One object at a time per process; the wizard and zvpdfutil create one
// around a run.
class InterruptSignals {
public:
    InterruptSignals();
    ~InterruptSignals();
    InterruptSignals(const InterruptSignals&) = delete;
    InterruptSignals& operator=(const InterruptSignals&) = delete;

    // Whether a stop was asked for since this object was made.
    bool requested() const;
    // The signal that asked, 0 for none.
    int signalNumber() const;

private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
    struct sigaction oldPipe_ {};
};

}  // namespace zv::batch
