/*
 * Builds the verification report as one compact JSON array, with an object per ReportedSignature
 * in the order given, taking its fields from each outcome and its verdict.
 */
#include "host/validation/VerificationReport.h"

#include <nlohmann/json.hpp>

#include "host/validation/SignatureValidator.h"
#include "zvlib/TextCodec.h"

namespace zv::host {
namespace {

// PDF strings and handler texts are not guaranteed UTF-8; the report must
// stay valid JSON whatever a document holds.
std::string safeText(const std::string& bytes) {
    // Bytes that pass the strict UTF-8 check go out unchanged; otherwise every byte from 0x80 up
    // becomes '?', so Latin-1 "café" (63 61 66 E9) turns into "caf?".
    if (Zarvena::text::utf8ToUtf16Strict(bytes)) return bytes;
    std::string out;
    for (unsigned char c : bytes) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

const char* verdictWord(const ReportedSignature& s) {
    if (s.passed) return "valid";
    // A signature that is valid in itself but misses a requirement has fault None, which is not
    // undecided, so it reports "invalid".
    if (s.verdict.undecided()) return "unknown";
    return "invalid";
}

}  // namespace

std::string verificationReportJson(const std::vector<ReportedSignature>& signatures) {
    nlohmann::json report = nlohmann::json::array();
    for (const ReportedSignature& s : signatures) {
        const ValidationOutcome& o = *s.outcome;
        const auto& r = o.byteRange;
        nlohmann::json entry;
        entry["field"] = safeText(o.fieldName);
        entry["signer"] = Zarvena::text::utf16ToUtf8(o.signerName);
        // An empty signing time falls back to the time stamp's time.
        entry["signingTime"] = safeText(o.signingTime.empty() ? o.timeStampTime : o.signingTime);
        entry["timeStampTime"] = safeText(o.timeStampTime);
        entry["cadesForm"] = o.cadesType;
        entry["ranges"] = nlohmann::json::array({{r[0], r[1]}, {r[2], r[3]}});
        entry["coversWholeFile"] = o.coversWholeFile;
        entry["modification"] = modificationClassName(o.modification.kind);
        entry["modificationAllowed"] = o.modification.allowed;
        entry["chainStatus"] = s.verdict.chainStatus;
        entry["revocationStatus"] = s.verdict.revocationStatus;
        entry["verdict"] = verdictWord(s);
        entry["reason"] = Zarvena::text::utf16ToUtf8(s.reason);
        report.push_back(std::move(entry));
    }
    return report.dump();
}

}  // namespace zv::host
