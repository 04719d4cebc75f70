#pragma once

#include <cstdint>
#include <string>

namespace zv::batch {

// How one document ended. A failure carries the text of its log line
// (without the "[-] " prefix) and its code:
//
//   an error code raised (host, system, engine)  its system description   that code
//   a message returned by the script             the message               NTE_FAIL
//   an engine message                            the message               E_FAIL
//   out of memory, anything else                 "Неопределенная ошибка."  E_FAIL
struct DocumentOutcome {
    bool succeeded = false;
    std::u16string failureText;
    std::uint32_t code = 0;
    // No further document can succeed (a refused PIN, no signature
    // handler): the run ends here, with or without "skip errors".
    bool stopsRun = false;
    // Verification: the host's per-signature findings (a JSON array as
    // text, possibly empty or malformed; the report checks it).
    std::string verificationReport;

    static DocumentOutcome success() { return {true, {}, 0, false, {}}; }
    static DocumentOutcome fromCode(std::uint32_t code);
    static DocumentOutcome scriptMessage(std::u16string text);
    static DocumentOutcome engineMessage(std::u16string text);
    static DocumentOutcome unexpected();
    // A script message that no retry and no further document can get past.
    static DocumentOutcome stoppingMessage(std::u16string text, std::uint32_t code);
};

}  // namespace zv::batch
