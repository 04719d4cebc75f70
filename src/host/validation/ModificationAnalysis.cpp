#include "host/validation/ModificationAnalysis.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "host/document/DocumentCertification.h"
#include "host/document/PdfDocument.h"
#include "host/document/SignedRevision.h"
#include "host/validation/ChangeClassifier.h"
#include "host/validation/RevisionDiff.h"
#include "zvlib/FdIo.h"
#include "zvlib/UniqueFd.h"

namespace zv::host {
namespace {

using Zarvena::readAt;

using Kind = ModificationClass;

constexpr std::size_t kChunk = 4096;

bool isPdfSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

// What the bytes around the end of the signed range say, before anything is
// parsed.
enum class Boundary { Revision, OnlySpace, NotAtRevisionEnd, NotFollowedByRevision, Unreadable };

Boundary boundary(const std::filesystem::path& path, std::uint64_t signedEnd, std::uint64_t fileSize) {
    Zarvena::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return Boundary::Unreadable;
    // A revision ends with %%EOF and, at most, an end of line.
    const std::uint64_t tailStart = signedEnd > 64 ? signedEnd - 64 : 0;
    std::string tail = readAt(fd.get(), tailStart, static_cast<std::size_t>(signedEnd - tailStart));
    while (!tail.empty() && isPdfSpace(tail.back())) tail.pop_back();
    if (tail.size() < 5 || tail.compare(tail.size() - 5, 5, "%%EOF") != 0) return Boundary::NotAtRevisionEnd;
    // The next revision starts right there: an object or a cross-reference
    // table. Anything else is data no revision accounts for.
    for (std::uint64_t at = signedEnd; at < fileSize; at += kChunk) {
        const std::string chunk = readAt(fd.get(), at, kChunk);
        if (chunk.empty()) return Boundary::Unreadable;
        for (char c : chunk) {
            if (isPdfSpace(c)) continue;
            return (c >= '0' && c <= '9') || c == 'x' ? Boundary::Revision : Boundary::NotFollowedByRevision;
        }
    }
    return Boundary::OnlySpace;
}

// The certification level of the signed revision: /Perms /DocMDP in its
// catalogue names the certifying signature, whose DocMDP reference holds the
// permission (/P, 2 when absent).
std::int32_t docMdpLevel(QPDF& revision) {
    QPDFObjectHandle root = revision.getTrailer().getKey("/Root");
    QPDFObjectHandle perms = root.isDictionary() ? root.getKey("/Perms") : QPDFObjectHandle::newNull();
    QPDFObjectHandle signature = perms.isDictionary() ? perms.getKey("/DocMDP") : QPDFObjectHandle::newNull();
    if (!signature.isDictionary()) return 0;
    std::optional<QPDFObjectHandle> params = docMdpTransformParams(signature);
    QPDFObjectHandle p = params && params->isDictionary() ? params->getKey("/P") : QPDFObjectHandle::newNull();
    if (!p.isInteger()) return 2;
    // A level no one defined grants nothing.
    const long long level = p.getIntValue();
    return level >= 1 && level <= 3 ? static_cast<std::int32_t>(level) : 1;
}

Kind permitted(std::int32_t docMdpLevel) {
    switch (docMdpLevel) {
        case 1:
            return Kind::Revalidation;
        case 2:
            return Kind::FormFilling;
        default:
            return Kind::Annotations;
    }
}

void conclude(ModificationReport& report, Kind kind, const std::string& change) {
    if (kind > report.kind) report.kind = kind;
    if (kind > permitted(report.docMdpLevel) && report.change.empty()) report.change = change;
    report.allowed = report.kind <= permitted(report.docMdpLevel);
}

void analyse(PdfDocument& document, std::uint64_t signedEnd, ModificationReport& report) {
    if (signedEnd > document.fileSize()) {
        conclude(report, Kind::Other, "the signed range ends beyond the end of the file");
        return;
    }
    switch (boundary(document.path(), signedEnd, document.fileSize())) {
        case Boundary::OnlySpace:
            report.docMdpLevel = docMdpLevel(document.qpdf());
            return;
        case Boundary::Revision:
            break;
        case Boundary::NotAtRevisionEnd:
            conclude(report, Kind::Other, "the signed range does not end at a revision");
            return;
        case Boundary::NotFollowedByRevision:
            conclude(report, Kind::Other, "bytes that belong to no revision follow the signed range");
            return;
        case Boundary::Unreadable:
            conclude(report, Kind::Other, "the bytes after the signed range cannot be read");
            return;
    }

    std::optional<SignedRevision> revision;
    try {
        revision.emplace(document.path(), signedEnd);
        if (revision->qpdf().isEncrypted()) throw std::runtime_error("encrypted");
        report.docMdpLevel = docMdpLevel(revision->qpdf());
    } catch (const std::exception&) {
        conclude(report, Kind::Other, "the signed range does not end at a revision");
        return;
    }

    const RevisionDiff diff = RevisionDiff::between(revision->qpdf(), document.qpdf());
    ChangeClassifier classifier(revision->qpdf(), document.qpdf(), diff);
    const std::vector<ModificationFinding> findings = classifier.classify();
    // An update that adds only new, unreferenced objects changes nothing a
    // reader sees; it still is a revision, the least kind there is.
    conclude(report, Kind::Revalidation, "a revision was appended");
    for (const ModificationFinding& finding : findings) conclude(report, finding.kind, finding.change);
}

}  // namespace

ModificationReport analyseModifications(PdfDocument& document, std::uint64_t signedEnd) {
    // The common case costs nothing: no parsing when nothing follows.
    ModificationReport report;
    if (signedEnd == document.fileSize()) {
        // The signed revision is the document as opened: its catalogue is
        // at hand, nothing else is read.
        try {
            report.docMdpLevel = docMdpLevel(document.qpdf());
        } catch (const std::exception&) {
            report.docMdpLevel = 0;
        }
        return report;
    }
    try {
        analyse(document, signedEnd, report);
    } catch (const std::exception& e) {
        conclude(report, Kind::Other, std::string("a later revision cannot be read: ") + e.what());
    } catch (...) {
        conclude(report, Kind::Other, "a later revision cannot be read");
    }
    return report;
}

const char* modificationClassName(ModificationClass kind) {
    switch (kind) {
        case ModificationClass::None:
            return "none";
        case ModificationClass::Revalidation:
            return "revalidation";
        case ModificationClass::Signatures:
            return "signatures";
        case ModificationClass::FormFilling:
            return "form-filling";
        case ModificationClass::Annotations:
            return "annotations";
        case ModificationClass::Other:
            return "other";
    }
    return "other";
}

}  // namespace zv::host
