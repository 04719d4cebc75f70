#include "batch/ConsoleObserver.h"

#include <ostream>

#include "zvlib/TextCodec.h"

namespace zv::batch {

void ConsoleObserver::OnStart(std::int32_t total) {
    total_ = total;
    out_ << "\nTotal documents: " << total << "\n" << std::flush;
}

void ConsoleObserver::OnDocument(const std::u16string& fileName, std::int32_t index) {
    // Flushed: the line stays open while the host works on the document.
    out_ << "\nDocument: " << index << " " << Zarvena::text::utf16ToUtf8(fileName) << " ... " << std::flush;
}

bool ConsoleObserver::OnResult(std::uint32_t code) {
    out_ << (code == 0 ? " OK" : " Failed") << "\n" << std::flush;
    return true;
}

}  // namespace zv::batch
