/*
 * Drives the user's dialogs for one signature field. show finds the field and validates it through
 * SignatureValidator. It then passes the result to the handler's status dialog and, when the user
 * asks, to its properties dialog in a loop. Answer 1 validates again. Answer 3 makes
 * writeSignedVersion copy the file up to the signed end into a new file. Each failure ends show
 * with a text in outcome.problem instead of an exception.
 */
#include "host/validation/SignatureDisplay.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <optional>

#include "host/Host.h"
#include "host/HostError.h"
#include "host/document/PdfDocument.h"
#include "zvlib/FdIo.h"
#include "zvlib/TextCodec.h"
#include "zvlib/UniqueFd.h"
#include "zvlib/WinError.h"

namespace zv::host {
namespace fs = std::filesystem;

namespace {

// Properties dialog answers.
constexpr std::int32_t kValidateAgain = 1;
constexpr std::int32_t kViewSignedVersion = 3;

// Copied in pieces: a signed revision may be large.
constexpr std::size_t kCopyChunk = 1u << 20;

// A field name as part of a file name: no folders, no hidden files.
std::string fileNamePart(const std::string& fieldName) {
    std::string out;
    for (char c : fieldName) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes of 0x80 and above are kept, so UTF-8 names survive. Dots, slashes and spaces
        // become underscores: "Sig.1/a" gives "Sig_1_a", and no ".." or leading dot can appear.
        out += (u >= 0x80 || std::isalnum(u) || c == '-' || c == '_') ? c : '_';
    }
    return out.empty() ? std::string("signature") : out;
}

// A new file in folder (never one that exists, never through a link):
// "<stem>.<field>.signed.pdf", numbered when taken.
Zarvena::UniqueFd createNew(const fs::path& folder, const std::string& stem, fs::path& made) {
    // n = 1 tries "<stem>.pdf" and later tries "<stem>-2.pdf" and so on. After 999 taken names an
    // empty descriptor is returned.
    for (int n = 1; n < 1000; ++n) {
        const std::string suffix = n == 1 ? std::string() : "-" + std::to_string(n);
        made = folder / (stem + suffix + ".pdf");
        Zarvena::UniqueFd fd(::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
        // Any error other than EEXIST ends the search at once with the empty descriptor, so the
        // caller can try another folder.
        if (fd || errno != EEXIST) return fd;
    }
    return Zarvena::UniqueFd();
}

// The signature dictionary's texts for the properties dialog, as the
// handler reads them: Windows-1251 bytes.
void putInfo(ZvDict_& info, QPDFObjectHandle value) {
    if (!value.isDictionary()) return;
    // /M is copied as raw bytes. The three texts below go from UTF-8 to UTF-16 to Windows-1251.
    if (QPDFObjectHandle m = value.getKey("/M"); m.isString()) info.putString("M", m.getStringValue());
    for (const char* key : {"Location", "ContactInfo", "Reason"}) {
        QPDFObjectHandle text = value.getKey(std::string("/") + key);
        if (text.isString())
            info.putString(key, Zarvena::text::utf16ToCp1251(Zarvena::text::utf8ToUtf16(text.getUTF8Value())));
    }
}

std::optional<SignatureField> findField(PdfDocument& document, const std::string& name, std::string& problem) {
    for (SignatureField& field : document.signatureFields()) {
        // With no name, the first field whose value is a dictionary wins and unsigned fields are
        // skipped. With a name, the first field of that name decides.
        if (!name.empty() && field.name != name) continue;
        if (field.value.isDictionary()) return field;
        if (!name.empty()) {
            problem = "the field " + name + " is not signed";
            return std::nullopt;
        }
    }
    problem = name.empty() ? "the document has no signed field" : "the document has no signature field " + name;
    return std::nullopt;
}

}  // namespace

fs::path SignatureDisplay::writeSignedVersion(const fs::path& document, std::uint64_t end,
                                              const std::string& fieldName) {
    Zarvena::UniqueFd in(::open(document.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) throw HostError(Zarvena::win::ERROR_OPEN_FAILED, document.string() + ": cannot be read");
    const std::string stem = document.stem().string() + "." + fileNamePart(fieldName) + ".signed";
    fs::path made;
    Zarvena::UniqueFd out =
        createNew(document.parent_path().empty() ? fs::path(".") : document.parent_path(), stem, made);
    if (!out) {
        std::error_code ec;
        const fs::path temporary = fs::temp_directory_path(ec);
        if (!ec) out = createNew(temporary, stem, made);
    }
    if (!out) throw HostError(Zarvena::win::ERROR_CANNOT_MAKE, "no file could be made for the signed version");
    for (std::uint64_t offset = 0; offset < end;) {
        // Copies [0, end) in chunks of at most 1 MiB: an end of 2.5 MiB takes 1, 1 and 0.5 MiB.
        const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, end - offset));
        const std::string bytes = Zarvena::readAt(in.get(), offset, length);
        // A short read counts as an I/O error like a failed write. Either one removes the partial
        // file before throwing.
        const int error = bytes.size() == length ? Zarvena::writeAll(out.get(), bytes) : EIO;
        if (error != 0) {
            ::unlink(made.c_str());
            throw HostError(Zarvena::win::ERROR_WRITE_FAULT,
                            made.string() + ": the signed version could not be written");
        }
        offset += length;
    }
    return made;
}

DisplayOutcome SignatureDisplay::show(PdfDocument& document, const std::string& fieldName) {
    DisplayOutcome outcome;
    outcome.fieldName = fieldName;
    std::optional<SignatureField> field;
    try {
        // signatureFields may throw on a damaged dictionary. The message becomes the problem,
        // field stays empty and show returns.
        field = findField(document, fieldName, outcome.problem);
    } catch (const std::exception& e) {
        outcome.problem = std::string("damaged signature field: ") + e.what();
    }
    if (!field) return outcome;
    // The found field's own name replaces an empty request, so reports and file names use it.
    outcome.fieldName = field->name;

    SignatureValidator validator(host_);
    // Each call replaces the previous validation and problem. It returns false when the validation
    // left a problem, which ends show.
    auto validate = [&]() {
        outcome.validation = validator.validate(document, *field);
        ++outcome.validations;
        outcome.problem = outcome.validation.problem;
        return outcome.problem.empty();
    };
    if (!validate()) return outcome;
    ZvHandlerRecord* record = host_.handler(outcome.validation.filter);
    if (record == nullptr || record->ShowValidationDialog == nullptr) {
        outcome.problem = "the handler named " + outcome.validation.filter + " shows no dialogs";
        return outcome;
    }

    // The request is zeroed and then sized. The handler gets the result by pointer, so
    // outcome.validation must not be replaced while the dialog runs.
    ZvValidationDialogRequest status{};
    status.size = sizeof status;
    status.document = document.asDoc();
    status.result = outcome.validation.result.get();
    if (record->ShowValidationDialog(record->engine, &status) != 1) {
        outcome.problem = "the handler could not show the signature's status";
        return outcome;
    }
    outcome.statusShown = true;
    // The status dialog sets showProperties when the user asked for the properties. Zero ends show
    // with statusShown set and no problem.
    if (status.showProperties == 0) return outcome;
    if (record->ShowPropertiesDialog == nullptr) {
        outcome.problem = "the handler shows no signature properties";
        return outcome;
    }

    // The signature info is built once. The certificates are rebuilt on each pass because a new
    // validation may hold another signer certificate.
    auto info = std::make_unique<ZvDict_>();
    putInfo(*info, field->value);
    for (;;) {
        auto certificates = std::make_unique<ZvDict_>();
        const std::vector<std::uint8_t>& signer = outcome.validation.signerCertificate;
        if (!signer.empty()) certificates->putBinary("0", signer.data(), signer.size());
        ZvPropertiesDialogRequest properties{};
        properties.size = sizeof properties;
        properties.document = document.asDoc();
        properties.certificates = certificates.get();
        properties.result = outcome.validation.result.get();
        properties.properties = outcome.validation.properties.get();
        properties.signatureInfo = info.get();
        if (record->ShowPropertiesDialog(record->engine, &properties) != 1) {
            outcome.problem = "the handler could not show the signature's properties";
            return outcome;
        }
        // Every answer is recorded, including each 1 that loops back. Any other answer ends the
        // loop after this pass.
        outcome.answers.push_back(properties.answer);
        if (properties.answer == kValidateAgain) {
            if (!validate()) return outcome;
            continue;
        }
        if (properties.answer == kViewSignedVersion) {
            const auto& range = outcome.validation.byteRange;
            try {
                // range[2] + range[3] is the end of the second signed range. For ByteRange [0 840
                // 960 240] that is 1200. A failed write only sets problem.
                outcome.signedVersion = writeSignedVersion(document.path(), range[2] + range[3], outcome.fieldName);
            } catch (const std::exception& e) {
                outcome.problem = e.what();
            }
        }
        return outcome;
    }
}

}  // namespace zv::host
