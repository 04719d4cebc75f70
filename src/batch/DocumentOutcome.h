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

    static DocumentOutcome success() { return {true, {}, 0}; }
    static DocumentOutcome fromCode(std::uint32_t code);
    static DocumentOutcome scriptMessage(std::u16string text);
    static DocumentOutcome engineMessage(std::u16string text);
    static DocumentOutcome unexpected();
};

}  // namespace zv::batch
