/*
 * Opens a PDF with qpdf and records what an appended update needs. readTail first checks the file,
 * reads it whole when small, and finds the last startxref offset, the kind of cross-reference
 * section there and whether the file ends in a line break. open then hands qpdf either those bytes
 * or the path, with recovery off. It rejects encrypted files, a bad /Size, a missing catalog or a
 * page tree qpdf cannot walk, and every failure reaches the caller as a HostError.
 * reserveObjectNumbers must run before new objects are made, and wrap hands plug-ins pointers that
 * stay valid.
 */
#include "host/document/PdfDocument.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <qpdf/QPDFExc.hh>

#include <cerrno>
#include <cstring>
#include <set>

#include "host/HostError.h"
#include "zvlib/FdIo.h"
#include "zvlib/UniqueFd.h"
#include "zvlib/WinError.h"

namespace zv::host {
namespace win = Zarvena::win;

namespace {

using Zarvena::readAt;

// Only the last 2048 bytes are searched for startxref and %%EOF; for a 10000-byte file that is
// bytes 7952 onward.
constexpr std::size_t kTailBytes = 2048;
// Documents up to this size are read whole and parsed from memory.
constexpr std::uint64_t kMemoryParseLimit = 4u << 20;
// More reserved numbers than this between the objects and /Size means a
// hostile /Size, not free entries.
constexpr int kMaxNumberGap = 1000000;

// The PDF whitespace characters, NUL included.
bool isPdfSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

}  // namespace

PdfDocument::PdfDocument(std::filesystem::path path) : path_(std::move(path)), qpdf_(std::make_unique<QPDF>()) {}

PdfDocument::~PdfDocument() = default;

std::unique_ptr<PdfDocument> PdfDocument::open(const std::filesystem::path& path) {
    // Built with new because the constructor is private. readTail runs before qpdf parses, so a
    // file without a usable startxref or %%EOF is refused early, and content_ is ready for
    // processMemoryFile.
    std::unique_ptr<PdfDocument> doc(new PdfDocument(path));
    doc->readTail();
    QPDF& q = *doc->qpdf_;
    // With recovery off, qpdf throws on a damaged cross-reference instead of rebuilding it, so the
    // offsets an update chains to are the file's own.
    q.setSuppressWarnings(true);
    q.setAttemptRecovery(false);
    try {
        // content_ is non-empty only when readTail read a file of at most 4 MiB whole; larger
        // files are parsed by qpdf from the path.
        if (!doc->content_.empty())
            q.processMemoryFile(path.c_str(), doc->content_.data(), doc->content_.size());
        else
            q.processFile(path.c_str());
    } catch (const QPDFExc& e) {
        // getMessageDetail is qpdf's message without its file and object context, which the path
        // prefix here replaces.
        throw HostError(win::ERROR_INVALID_DATA,
                        path.string() + ": not a readable PDF document: " + e.getMessageDetail());
    } catch (const std::exception& e) {
        throw HostError(win::ERROR_INVALID_DATA, path.string() + ": not a readable PDF document: " + e.what());
    }
    if (q.isEncrypted())
        throw HostError(win::ERROR_NOT_SUPPORTED,
                        path.string() + ": encrypted documents cannot be signed or validated");
    try {
        QPDFObjectHandle size = q.getTrailer().getKey("/Size");
        // The upper bound leaves room in an int for the numbers that new objects take from /Size
        // upward.
        if (!size.isInteger() || size.getIntValue() <= 0 || size.getIntValue() > std::numeric_limits<int>::max() - 16)
            throw HostError(win::ERROR_INVALID_DATA, path.string() + ": the trailer has no valid /Size");
        doc->trailerSize_ = static_cast<int>(size.getIntValue());
        if (!q.getRoot().isDictionary())
            throw HostError(win::ERROR_INVALID_DATA, path.string() + ": the document has no catalog");
        // Walking the page tree now makes a broken one fail here as ERROR_INVALID_DATA rather than
        // in a later call.
        q.getAllPages();
    } catch (const HostError&) {
        throw;
    } catch (const std::exception& e) {
        throw HostError(win::ERROR_INVALID_DATA, path.string() + ": damaged document structure: " + e.what());
    }
    return doc;
}

void PdfDocument::readTail() {
    Zarvena::UniqueFd fd(::open(path_.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        const int err = errno;
        throw HostError(win::errnoToWin32(err), path_.string() + ": " + std::strerror(err));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        throw HostError(win::ERROR_OPEN_FAILED, path_.string() + ": not a regular file");
    fileSize_ = static_cast<std::uint64_t>(info.st_size);
    const std::uint64_t tailStart = fileSize_ > kTailBytes ? fileSize_ - kTailBytes : 0;
    if (fileSize_ <= kMemoryParseLimit) {
        content_ = readAt(fd.get(), 0, static_cast<std::size_t>(fileSize_));
        // Shorter than it was a moment ago: parsed from the file, which
        // reports what is wrong with it.
        if (content_.size() != fileSize_) content_.clear();
    }
    // The tail comes from memory when the file was read whole, otherwise from a second read of the
    // file's last bytes.
    const std::string tail = content_.empty()
                                 ? readAt(fd.get(), tailStart, static_cast<std::size_t>(fileSize_ - tailStart))
                                 : content_.substr(static_cast<std::size_t>(tailStart));
    // rfind picks the last startxref, the one for the newest revision.
    const std::size_t at = tail.rfind("startxref");
    if (at == std::string::npos)
        throw HostError(win::ERROR_INVALID_DATA, path_.string() + ": truncated or not a PDF document (no startxref)");
    // 9 is the length of the keyword startxref; whitespace may follow before the offset.
    std::size_t p = at + 9;
    while (p < tail.size() && isPdfSpace(tail[p])) ++p;
    std::uint64_t offset = 0;
    std::size_t digits = 0;
    // At most 19 digits are taken, so the value cannot overflow 64 bits; "startxref\n1234" gives
    // 1234, which must then lie inside the file.
    while (p < tail.size() && tail[p] >= '0' && tail[p] <= '9' && digits < 19) {
        offset = offset * 10 + static_cast<std::uint64_t>(tail[p++] - '0');
        ++digits;
    }
    if (digits == 0 || offset >= fileSize_)
        throw HostError(win::ERROR_INVALID_DATA, path_.string() + ": startxref points outside the file");
    // %%EOF is only looked for after that last startxref.
    if (tail.find("%%EOF", at) == std::string::npos)
        throw HostError(win::ERROR_INVALID_DATA, path_.string() + ": truncated document (no %%EOF after startxref)");
    lastXref_ = offset;
    // A cross-reference table begins with the keyword xref after optional whitespace; anything
    // else at that offset counts as a cross-reference stream, which usesXrefStreams then reports.
    std::string head = readAt(fd.get(), offset, 32);
    std::size_t h = 0;
    while (h < head.size() && isPdfSpace(head[h])) ++h;
    xrefStream_ = head.compare(h, 4, "xref") != 0;
    // Records whether the file's last byte is CR or LF, as endsWithNewline reports.
    endsWithNewline_ = !tail.empty() && (tail.back() == '\n' || tail.back() == '\r');
}

int PdfDocument::pageCount() { return static_cast<int>(qpdf_->getAllPages().size()); }

QPDFObjectHandle PdfDocument::page(int index) {
    const auto& pages = qpdf_->getAllPages();
    // An out-of-range index returns a null handle rather than throwing.
    if (index < 0 || static_cast<std::size_t>(index) >= pages.size()) return {};
    return pages[static_cast<std::size_t>(index)];
}

std::vector<SignatureField> PdfDocument::signatureFields() {
    std::vector<SignatureField> out;
    QPDFObjectHandle acroForm = qpdf_->getRoot().getKey("/AcroForm");
    if (!acroForm.isDictionary()) return out;
    QPDFObjectHandle fields = acroForm.getKey("/Fields");
    if (!fields.isArray()) return out;
    // seen holds the indirect nodes already visited, so a node reached twice, even through a loop,
    // is walked once; nesting deeper than 32 is cut off.
    std::set<QPDFObjGen> seen;
    // Hostile documents nest or loop their field trees.
    auto walk = [&](auto&& self, QPDFObjectHandle node, const std::string& parentName, const std::string& parentType,
                    int depth) -> void {
        if (!node.isDictionary() || depth > 32) return;
        if (node.isIndirect() && !seen.insert(node.getObjGen()).second) return;
        // Fully qualified names join each ancestor's /T with '.': parent "sig" and kid "a" give
        // "sig.a". A node without /T keeps its parent's name.
        std::string name = parentName;
        if (QPDFObjectHandle t = node.getKey("/T"); t.isString()) {
            if (!name.empty()) name += '.';
            name += t.getUTF8Value();
        }
        std::string type = parentType;
        // /FT is inherited from the nearest ancestor that has one.
        if (QPDFObjectHandle ft = node.getKey("/FT"); ft.isName()) type = ft.getName();
        QPDFObjectHandle kids = node.getKey("/Kids");
        bool kidFields = false;
        // Kids with /T are child fields and are walked; if no kid has /T, the kids are taken as
        // widgets and this node is a terminal field.
        if (kids.isArray()) {
            for (int i = 0; i < kids.getArrayNItems(); ++i)
                if (kids.getArrayItem(i).isDictionary() && kids.getArrayItem(i).hasKey("/T")) kidFields = true;
        }
        if (kidFields) {
            for (int i = 0; i < kids.getArrayNItems(); ++i) self(self, kids.getArrayItem(i), name, type, depth + 1);
            return;
        }
        // Only terminal fields whose own or inherited type is /Sig are reported.
        if (type != "/Sig") return;
        SignatureField f;
        f.name = name;
        f.field = node;
        // A field that is itself a widget is its own widget; otherwise the first dictionary kid is
        // used, and with neither the widget stays null.
        if (node.getKey("/Subtype").isNameAndEquals("/Widget")) {
            f.widget = node;
        } else if (kids.isArray() && kids.getArrayNItems() > 0 && kids.getArrayItem(0).isDictionary()) {
            f.widget = kids.getArrayItem(0);
        }
        // A field without a dictionary /V counts as unsigned, so value stays null.
        if (QPDFObjectHandle v = node.getKey("/V"); v.isDictionary()) f.value = v;
        out.push_back(std::move(f));
    };
    for (int i = 0; i < fields.getArrayNItems(); ++i) walk(walk, fields.getArrayItem(i), "", "", 0);
    return out;
}

// Walks the same tree as signatureFields but follows every kid, with or without /T, and stops at
// the first fully qualified name equal to fullName, whatever the field's type.
bool PdfDocument::fieldExists(const std::string& fullName) {
    QPDFObjectHandle acroForm = qpdf_->getRoot().getKey("/AcroForm");
    if (!acroForm.isDictionary() || !acroForm.getKey("/Fields").isArray()) return false;
    std::set<QPDFObjGen> seen;
    bool found = false;
    auto walk = [&](auto&& self, QPDFObjectHandle node, const std::string& parentName, int depth) -> void {
        if (found || !node.isDictionary() || depth > 32) return;
        if (node.isIndirect() && !seen.insert(node.getObjGen()).second) return;
        std::string name = parentName;
        if (QPDFObjectHandle t = node.getKey("/T"); t.isString()) {
            if (!name.empty()) name += '.';
            name += t.getUTF8Value();
            if (name == fullName) {
                found = true;
                return;
            }
        }
        QPDFObjectHandle kids = node.getKey("/Kids");
        if (kids.isArray())
            for (int i = 0; i < kids.getArrayNItems(); ++i) self(self, kids.getArrayItem(i), name, depth + 1);
    };
    QPDFObjectHandle fields = acroForm.getKey("/Fields");
    for (int i = 0; i < fields.getArrayNItems(); ++i) walk(walk, fields.getArrayItem(i), "", 0);
    return found;
}

void PdfDocument::reserveObjectNumbers() {
    // Runs once per document; later calls return at once.
    if (reserved_) return;
    reserved_ = true;
    // known is taken as the highest object number qpdf holds, and each reserved object takes the
    // next one: with 40 known and a /Size of 45, numbers 41 to 44 are reserved and the next new
    // object gets 45.
    const int known = static_cast<int>(qpdf_->getObjectCount());
    // A gap of more than a million is refused before that many placeholders are created.
    if (trailerSize_ - known > kMaxNumberGap)
        throw HostError(win::ERROR_INVALID_DATA, path_.string() + ": the trailer's /Size is implausible");
    for (int next = known + 1; next < trailerSize_; ++next) QPDFObjectHandle::newReserved(qpdf_.get());
}

ZvObj_* PdfDocument::wrap(QPDFObjectHandle handle) {
    // std::deque keeps existing elements in place on push_back, so each returned pointer stays
    // valid for the document's life, however many more handles are wrapped.
    arena_.push_back(ZvObj_{this, std::move(handle), {}});
    return &arena_.back();
}

QPDFObjectHandle pdfText(const std::string& utf8) { return QPDFObjectHandle::newUnicodeString(utf8); }

}  // namespace zv::host
