#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "contracts/HostTables.h"
#include "host/plugins/CosObject.h"
#include "zvlib/Export.h"

struct ZvDoc_ {};

namespace zv::host {

// One signature field of a document.
struct SignatureField {
    std::string name;         // fully qualified, UTF-8
    QPDFObjectHandle field;   // the field (merged with its widget when it has one)
    QPDFObjectHandle widget;  // null when the field has no widget
    QPDFObjectHandle value;   // the signature dictionary (/V), null when unsigned
};

// An open PDF document: qpdf does the parsing and object work; the host keeps
// what its incremental writer needs (the original length, where the last
// cross-reference section starts and its kind). The file is not read whole:
// qpdf reads objects on demand.
class ZV_EXPORT PdfDocument : public ZvDoc_ {
public:
    // Throws HostError: ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED,
    // ERROR_INVALID_DATA for a damaged or truncated file (no repair: an
    // update appended to a repaired file would point at a broken table),
    // ERROR_NOT_SUPPORTED for an encrypted one.
    static std::unique_ptr<PdfDocument> open(const std::filesystem::path& path);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    const std::filesystem::path& path() const { return path_; }
    QPDF& qpdf() { return *qpdf_; }
    std::uint64_t fileSize() const { return fileSize_; }
    // Offset of the last cross-reference section (the file's startxref).
    std::uint64_t lastXref() const { return lastXref_; }
    bool usesXrefStreams() const { return xrefStream_; }
    // The /Size of the trailer: new objects are numbered from here.
    int trailerSize() const { return trailerSize_; }
    bool endsWithNewline() const { return endsWithNewline_; }

    int pageCount();
    QPDFObjectHandle page(int index);  // null handle out of range

    std::vector<SignatureField> signatureFields();
    bool fieldExists(const std::string& fullName);

    // Makes qpdf number objects created from now on at or above the
    // trailer's /Size, so the update never reuses a number an earlier
    // revision freed.
    void reserveObjectNumbers();

    // Arena of handles given to plug-ins.
    ZvObj_* wrap(QPDFObjectHandle handle);
    static PdfDocument* of(ZvDoc* doc) { return static_cast<PdfDocument*>(doc); }
    ZvDoc* asDoc() { return this; }

private:
    explicit PdfDocument(std::filesystem::path path);
    void readTail();

    std::filesystem::path path_;
    // The whole file when it is small: qpdf then parses it from memory
    // instead of seeking through the file for every object. Declared before
    // qpdf_, which reads it until it goes.
    std::string content_;
    std::unique_ptr<QPDF> qpdf_;
    std::uint64_t fileSize_ = 0;
    std::uint64_t lastXref_ = 0;
    bool xrefStream_ = false;
    bool endsWithNewline_ = true;
    int trailerSize_ = 0;
    bool reserved_ = false;
    std::deque<ZvObj_> arena_;
};

// A PDF text string (PDFDocEncoding or UTF-16BE with BOM) from UTF-8.
QPDFObjectHandle pdfText(const std::string& utf8);

}  // namespace zv::host
