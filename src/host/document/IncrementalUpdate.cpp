/*
 * Builds the bytes of an incremental PDF update that is appended after the open document's
 * existing file. These bytes hold the serialized bodies of added indirect objects, an optional
 * signature dictionary with a hex /Contents placeholder, and a cross-reference table or stream
 * whose trailer links back through /Prev. Callers call add and addSignature first, then build.
 * build splits the output around the placeholder: before ends just after '<', hexZeros counts the
 * placeholder's digits, which are in neither string, and after begins with '>'.
 */
#include "host/document/IncrementalUpdate.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "host/HostError.h"
#include "host/document/PdfDocument.h"
#include "zvlib/WinError.h"

namespace zv::host {
namespace {

// "[0 " plus three numbers of up to 20 digits, two spaces and "]" takes at most 66 characters, so
// the reservation never has to grow.
constexpr std::size_t kByteRangeWidth = 72;  // "[0 a b c]" padded with spaces; 4 x 20 digits fit

std::string number(std::uint64_t v) { return std::to_string(v); }

// Zero-pads the decimal text to the width that cross-reference table entries require; for example,
// padded(1234, 10) gives "0000001234".
std::string padded(std::uint64_t v, int width) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*llu", width, static_cast<unsigned long long>(v));
    return buffer;
}

// Writes the low width bytes, most significant first; for example, 0x1A2B with width 3 gives 00 1A
// 2B.
void appendBigEndian(std::string& out, std::uint64_t v, int width) {
    for (int i = width - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

IncrementalUpdate::IncrementalUpdate(PdfDocument& document) : document_(document) {}

// Stream data is taken raw, without decoding, and /Length is set in the stream's dictionary to
// that data's actual size before the dictionary is printed.
std::string IncrementalUpdate::serialize(QPDFObjectHandle object) {
    if (object.isStream()) {
        std::shared_ptr<Buffer> data = object.getRawStreamData();
        QPDFObjectHandle dict = object.getDict();
        dict.replaceKey("/Length", QPDFObjectHandle::newInteger(static_cast<long long>(data->getSize())));
        std::string body = dict.unparseResolved();
        body += "\nstream\n";
        body.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        body += "\nendstream";
        return body;
    }
    return object.unparseResolved();
}

void IncrementalUpdate::add(QPDFObjectHandle object) {
    if (!object.isIndirect()) throw std::logic_error("IncrementalUpdate::add needs an indirect object");
    // Adding the same object again replaces its earlier body; bodies_ keeps the objects ordered by
    // id.
    bodies_[object.getObjGen()] = serialize(object);
}

void IncrementalUpdate::addSignature(QPDFObjGen id, std::string entries, std::uint64_t contentsBytes) {
    signatureId_ = id;
    signatureEntries_ = std::move(entries);
    contentsBytes_ = contentsBytes;
    // The empty body only reserves the id, so the loop in build visits it and gives it an xref
    // entry.
    bodies_[id] = {};
}

void IncrementalUpdate::writeTrailerEntries(std::string& out, int size) {
    QPDFObjectHandle trailer = document_.qpdf().getTrailer();
    out += "/Size " + std::to_string(size);
    for (const char* key : {"/Root", "/Info", "/ID"}) {
        QPDFObjectHandle value = trailer.getKey(key);
        if (value.isNull()) continue;
        out += ' ';
        out += key;
        out += ' ';
        // An indirect value is written as a reference, a direct one inline; /Prev then chains
        // readers to the document's previous cross-reference section.
        out += value.isIndirect() ? value.unparse() : value.unparseResolved();
    }
    out += " /Prev " + number(document_.lastXref());
}

IncrementalUpdate::Bytes IncrementalUpdate::build() {
    Bytes bytes;
    // The file size is the base, so every recorded offset is absolute in the updated file.
    const std::uint64_t start = document_.fileSize();
    std::string* out = &bytes.before;
    // Once writing has moved to after, the offset also counts the placeholder digits and the text
    // written after them.
    auto offsetNow = [&]() {
        return start + bytes.before.size() + bytes.hexZeros + (out == &bytes.after ? bytes.after.size() : 0);
    };
    if (!document_.endsWithNewline()) bytes.before += '\n';

    std::map<int, std::pair<std::uint64_t, int>> entries;  // id -> (offset, generation)
    std::size_t byteRangeAt = std::string::npos;
    // The signature goes last so that only its tail and the cross-reference
    // section follow the placeholder.
    std::vector<QPDFObjGen> order;
    for (const auto& [og, body] : bodies_)
        if (!(og == signatureId_)) order.push_back(og);
    if (signatureId_.isIndirect()) order.push_back(signatureId_);

    for (const QPDFObjGen& og : order) {
        // Cross-reference entries point at the "N G obj" header, so the offset is taken before
        // that header is written.
        entries[og.getObj()] = {offsetNow(), og.getGen()};
        *out += std::to_string(og.getObj()) + ' ' + std::to_string(og.getGen()) + " obj\n";
        if (og == signatureId_) {
            *out += "<<" + signatureEntries_ + " /ByteRange ";
            // Remembers where the padding starts so the real byte range can be written over it
            // later.
            byteRangeAt = out->size();
            *out += std::string(kByteRangeWidth, ' ');
            *out += " /Contents <";
            // This is the file offset of the first hex digit, just past '<'.
            bytes.contentsOffset = offsetNow();
            bytes.hexZeros = contentsBytes_ * 2;
            out = &bytes.after;
            *out += ">>>\nendobj\n";
        } else {
            *out += bodies_[og];
            *out += "\nendobj\n";
        }
    }

    int maxId = entries.empty() ? 0 : entries.rbegin()->first;
    const std::uint64_t xrefOffset = offsetNow();
    if (!document_.usesXrefStreams()) {
        *out += "xref\n";
        // Groups consecutive ids into subsections; for example, ids 5, 6, 7 and 12 give "5 3" and
        // then "12 1".
        for (auto it = entries.begin(); it != entries.end();) {
            auto end = it;
            int count = 0;
            while (end != entries.end() && end->first == it->first + count) {
                ++end;
                ++count;
            }
            *out += std::to_string(it->first) + ' ' + std::to_string(count) + '\n';
            for (; it != end; ++it)
                *out += padded(it->second.first, 10) + ' ' + padded(static_cast<std::uint64_t>(it->second.second), 5) +
                        " n\r\n";
        }
        *out += "trailer\n<< ";
        // /Size is at least one past the highest id written.
        writeTrailerEntries(*out, std::max(document_.trailerSize(), maxId + 1));
        *out += " >>\n";
    } else {
        // The stream's own number follows every object it lists.
        const int xrefId = std::max(document_.trailerSize(), maxId + 1);
        entries[xrefId] = {xrefOffset, 0};
        maxId = xrefId;
        const std::uint64_t lastOffset = xrefOffset;
        // The xref offset is the largest offset because the stream comes after every object, so
        // its byte count sets the width; for example, 70000 (0x11170) needs 3 bytes.
        int width = 1;
        while (width < 8 && (lastOffset >> (8 * width)) != 0) ++width;
        std::string data;
        std::string index;
        for (auto it = entries.begin(); it != entries.end();) {
            auto end = it;
            int count = 0;
            while (end != entries.end() && end->first == it->first + count) {
                ++end;
                ++count;
            }
            index += std::to_string(it->first) + ' ' + std::to_string(count) + ' ';
            for (; it != end; ++it) {
                // Type 1 marks an object in use at the given offset.
                data += '\x01';
                appendBigEndian(data, it->second.first, width);
                appendBigEndian(data, static_cast<std::uint64_t>(it->second.second), 2);
            }
        }
        // Drops the trailing space; index is never empty because the stream's own entry was just
        // added.
        index.pop_back();
        *out += std::to_string(xrefId) + " 0 obj\n<< /Type /XRef ";
        writeTrailerEntries(*out, xrefId + 1);
        *out += " /Index [" + index + "] /W [1 " + std::to_string(width) + " 2] /Length " +
                std::to_string(data.size()) + " >>\nstream\n";
        *out += data;
        *out += "\nendstream\nendobj\n";
    }
    *out += "startxref\n" + number(xrefOffset) + "\n%%EOF\n";

    if (byteRangeAt != std::string::npos) {
        // The covered ranges leave out the whole hex string, delimiters included. For example,
        // contentsOffset 1000 with 16384 digits and a file end of 18000 gives [0 999 17385 615].
        const std::uint64_t contentsStart = bytes.contentsOffset - 1;                 // the '<'
        const std::uint64_t contentsEnd = bytes.contentsOffset + bytes.hexZeros + 1;  // past the '>'
        const std::uint64_t end = start + bytes.total();
        bytes.byteRange = {0, contentsStart, contentsEnd, end - contentsEnd};
        std::string text =
            "[0 " + number(contentsStart) + ' ' + number(contentsEnd) + ' ' + number(end - contentsEnd) + ']';
        if (text.size() > kByteRangeWidth) throw HostError(Zarvena::win::ERROR_INVALID_DATA, "byte range too wide");
        // Only the text's length is overwritten and the remaining spaces stay, so no offset moves.
        bytes.before.replace(byteRangeAt, text.size(), text);
    }
    return bytes;
}

}  // namespace zv::host
