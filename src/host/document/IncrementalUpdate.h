#pragma once

#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <array>
#include <cstdint>
#include <map>
#include <string>

namespace zv::host {

class PdfDocument;

// The bytes of one incremental update: the changed and new objects, a
// cross-reference section of the same kind as the document's last one (a
// table, or a stream for documents that use cross-reference streams), and a
// trailer whose /Prev points at the previous section. Appended to the
// original bytes, which stay as they are.
//
// One object may be a signature dictionary whose /Contents is left as a gap
// of hex zeros; the update is then `before`, the zeros, `after`, and
// /ByteRange is already filled in to cover everything but /Contents.
class IncrementalUpdate {
public:
    explicit IncrementalUpdate(PdfDocument& document);

    // An indirect object of the document as qpdf now holds it.
    void add(QPDFObjectHandle object);
    // The signature dictionary: `entries` are its keys and values without
    // /Contents and /ByteRange, which the update adds.
    void addSignature(QPDFObjGen id, std::string entries, std::uint64_t contentsBytes);

    struct Bytes {
        std::string before;          // up to and including the '<' of /Contents
        std::uint64_t hexZeros = 0;  // the placeholder's hex digits
        std::string after;           // from the '>' of /Contents on
        std::array<std::uint64_t, 4> byteRange{};
        std::uint64_t contentsOffset = 0;  // file offset of the first hex digit
        std::uint64_t total() const { return before.size() + hexZeros + after.size(); }
    };
    // The update as it follows the document's original bytes.
    Bytes build();

private:
    std::string serialize(QPDFObjectHandle object);
    void writeTrailerEntries(std::string& out, int size);

    PdfDocument& document_;
    std::map<QPDFObjGen, std::string> bodies_;
    QPDFObjGen signatureId_;
    std::string signatureEntries_;
    std::uint64_t contentsBytes_ = 0;
};

}  // namespace zv::host
