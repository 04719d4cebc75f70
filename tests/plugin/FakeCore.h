/*
 * Implements the core interface for tests. Public knob fields decide each answer, and public
 * record fields capture what the plug-in passed in. BeginSign, UpdateSign and FinishSign take one
 * mutex and store the calling thread, so a test can check which thread did the signing. Creating,
 * finding or selecting an object raises a live counter, and the matching destroy, free or close
 * call lowers it, so a balanced run ends at zero. Calls that fill a caller buffer work in two
 * steps: a null buffer asks for the length, then the buffer must have exactly that length. Setting
 * throwIn to an operation name makes that call throw.
 */
#pragma once

// A core that answers as a test tells it and records what it was asked,
// with the thread of each signing call.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "contracts/PdfCore.h"

namespace plugintest {

using Bytes = std::vector<std::uint8_t>;

// One recorded UpdateSign or UpdateVerify call: a copy of the chunk, whether the caller marked it
// final, and the thread that made the call.
struct Update {
    Bytes data;
    bool final = false;
    std::thread::id thread;
};

// Handles and contexts handed out are fixed fake pointers made from integers. They are never
// dereferenced, so tests can only compare them.
class FakeCore final : public zv::core::IPdfCore {
public:
    // --- knobs
    Bytes certificate{0x30, 0x03, 0x02, 0x01, 0x05};
    // Each entry is appended to the output blobs by GetCertificateChain, whatever handle is
    // passed.
    std::vector<Bytes> chain;  // GetCertificateChain
    // When false, FindCertificate still records the search but returns null handles and false.
    bool findOk = true;
    // When false, GetEncodedCertificate fails on both the size query and the copy.
    bool encodeOk = true;
    // Looked up by field name in GetCertificateText. A field not listed here makes that call
    // return false.
    std::map<std::string, std::u16string> certificateTexts{
        {"SerialNumber", u"Сертификат: 01AB"},
        {"CN", u"Владелец: Иванов"},
        {"ValidityPeriod", u"Действителен: с 01.01.2024 по 01.01.2026"}};
    // BeginSign returns this value and writes beginSignCode as it is. It always records the call
    // first, even when it fails.
    std::uint32_t beginSignResult = 0;
    std::int32_t beginSignCode = 0;
    // Zero-based and counted over every UpdateSign recorded so far, because updates is never
    // cleared. For example, 2 fails the third call. The failing chunk is still recorded.
    int failUpdateAt = -1;  // index of the UpdateSign that fails
    // The default is the one code that GetErrorText maps to its specific text. Any other code gets
    // the generic text.
    std::uint32_t updateFailure = 0x80090008;
    std::int32_t updateFailureCode = 110;
    // The signature is written out only when both finishResult and finishCode are zero.
    std::uint32_t finishResult = 0;
    std::int32_t finishCode = 0;
    Bytes signature{0x30, 0x80, 0x01};
    // Reported by GetSignatureSize as it is.
    std::uint32_t signatureSize = 51200;
    std::u16string language = u"RU";
    // GetLanguage writes language even when this is false.
    bool languageOk = true;
    std::uint8_t showHostWindow = 1;
    // SelectCertificate
    std::uint32_t selectResult = 0;
    // A nonzero code alone makes SelectCertificate stop early. It then returns selectResult, which
    // may still be 0, and leaves every output and counter untouched.
    std::int32_t selectCode = 0;
    std::int32_t selectCades = 5;
    std::int32_t selectAppearance = 2;
    std::u16string selectTsp = u"http://tsp.example/";
    // verification
    std::uint32_t beginVerifyResult = 0;
    std::int32_t beginVerifyCode = 0;
    std::int32_t verifyCades = 1;
    // When empty, BeginVerify does not write the time output.
    std::string timeText;  // empty: no time stamp
    Bytes token{0x30, 0x02, 0x05, 0x00};
    // When nonzero, GetTimestampToken returns it with code 131 before either step of the
    // size-then-copy protocol.
    std::uint32_t tokenResult = 0;
    // Copied as it is into the output of GetVerifyResult.
    zv::core::VerifyResult verifyResult{7, 0xFFFF, 4, 14};
    // Returned by every UpdateVerify call, so unlike signing, a failure cannot be aimed at one
    // chunk.
    std::uint32_t updateVerifyResult = 0;
    std::int32_t updateVerifyCode = 0;
    bool validationStatusAnswer = false;
    std::int32_t propertiesAction = 3;
    // export
    std::vector<Bytes> exported;
    std::uint32_t exportResult = 0;
    std::int32_t exportCode = 0;
    // Checked by ShowValidationStatus, ShowSignatureProperties, GetSignatureSize,
    // CreateVerifyContext, GetEncodedCertificate, FindCertificate and ReadFileData. Other
    // operations ignore it.
    std::string throwIn;  // the operation that throws (a broken core)
    // files
    std::map<std::string, Bytes> files;
    // Width first, then height, keyed by path for GetImageSize.
    std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> imageSizes;

    // --- what happened
    std::vector<Bytes> searched;  // FindCertificate
    // Raised by both SelectCertificate and FindCertificate, and lowered by FreeCertificate for a
    // non-null handle. Extra frees make it negative.
    long liveCertificates = 0;
    // CloseCertificateStore lowers this for any handle, including null.
    long liveStores = 0;
    long liveSignContexts = 0;
    long liveVerifyContexts = 0;
    // pins, signOptions, interactiveFlags and signParents each get one entry per BeginSign call,
    // in call order, so the same index refers to the same call.
    std::vector<std::u16string> pins;
    std::vector<zv::core::SignOptions> signOptions;
    std::vector<std::uint8_t> interactiveFlags;
    std::vector<zv::core::WindowId> signParents;
    // Each call overwrites these, so they hold the thread of the latest BeginSign and FinishSign
    // only.
    std::thread::id beginSignThread, finishSignThread;
    std::vector<Update> updates;
    std::int32_t finishedCadesType = 0;
    // Filled without the mutex, unlike updates.
    std::vector<Update> verifyUpdates;
    Bytes verifiedCertificate, verifiedSignature;
    std::vector<std::pair<std::uint32_t, std::u16string>> statusShown;
    std::vector<std::u16string> propertiesTexts;
    std::uint32_t propertiesBitmap = 0;
    std::u16string propertiesStatus;
    Bytes propertiesCertificates;
    std::vector<std::uint32_t> propertiesLengths;
    Bytes propertiesToken;
    // One "product/major/track" entry per RegisterDefaultHandler call.
    std::vector<std::string> defaultHandlerCalls;
    int aboutShown = 0;

    // Turns an integer into an opaque certificate handle that is only compared and never
    // dereferenced.
    static zv::core::CertificateHandle handle(std::uintptr_t n) {
        return reinterpret_cast<zv::core::CertificateHandle>(n);
    }

    // Always succeeds and reports language index 0 when the caller asks for one.
    bool ShowAboutDialog(zv::core::WindowId, std::int32_t* languageIndex) override {
        ++aboutShown;
        if (languageIndex != nullptr) *languageIndex = 0;
        return true;
    }
    // The code output is written before anything else, so a caller sees selectCode even on
    // failure.
    std::uint32_t SelectCertificate(zv::core::WindowId, zv::core::StoreHandle* store, zv::core::CertificateHandle* cert,
                                    Zarvena::CWStringProxy* tsp, std::int32_t* cades, std::int32_t* appearance,
                                    Zarvena::CStringProxy* logo, std::int32_t* code) override {
        *code = selectCode;
        if (selectResult != 0 || selectCode != 0) return selectResult;
        // A successful selection counts as both a live certificate and a live store, matching
        // FindCertificate.
        ++liveCertificates;
        ++liveStores;
        *cert = handle(0xC0);
        *store = reinterpret_cast<zv::core::StoreHandle>(0x50);
        *tsp = selectTsp;
        *cades = selectCades;
        *appearance = selectAppearance;
        *logo = "";
        return 0;
    }
    // Records the bitmap and a copy of the text, then returns validationStatusAnswer.
    bool ShowValidationStatus(zv::core::WindowId, std::uint32_t bitmap, const Zarvena::CWStringProxy& text) override {
        maybeThrow("ShowValidationStatus");
        statusShown.emplace_back(bitmap, text.str());
        return validationStatusAnswer;
    }
    // Copies total bytes of certificates and count lengths. It reads exactly six texts, so the
    // caller's texts array must hold at least six.
    std::uint32_t ShowSignatureProperties(zv::core::WindowId, const std::uint8_t* certs, std::uint32_t total,
                                          const std::uint32_t* lengths, std::uint32_t count, const std::uint8_t* tok,
                                          std::uint32_t tokenLength, const Zarvena::CWStringProxy* texts,
                                          std::uint32_t bitmap, const Zarvena::CWStringProxy& status,
                                          std::int32_t* action, std::int32_t* code) override {
        maybeThrow("ShowSignatureProperties");
        propertiesCertificates.assign(certs, certs + total);
        propertiesLengths.assign(lengths, lengths + count);
        // A null token is recorded as empty, whatever tokenLength says.
        propertiesToken = tok != nullptr ? Bytes(tok, tok + tokenLength) : Bytes();
        propertiesTexts.clear();
        for (int i = 0; i < 6; ++i) propertiesTexts.push_back(texts[i].str());
        propertiesBitmap = bitmap;
        propertiesStatus = status.str();
        *action = propertiesAction;
        *code = 0;
        return 0;
    }
    // Always succeeds unless throwIn names it.
    bool GetSignatureSize(std::uint32_t* size) override {
        maybeThrow("GetSignatureSize");
        *size = signatureSize;
        return true;
    }
    // Each created context raises liveSignContexts, and only DestroySignContext lowers it.
    bool CreateSignContext(zv::core::SignContext** context) override {
        ++liveSignContexts;
        *context = reinterpret_cast<zv::core::SignContext*>(0x5C);
        return true;
    }
    // The pin is read as a null-terminated string, so callers pass a non-null pointer, even for an
    // empty PIN.
    std::uint32_t BeginSign(zv::core::CertificateHandle, const char16_t* pin, zv::core::WindowId parent,
                            std::uint8_t interactive, const zv::core::SignOptions& options, zv::core::SignContext*,
                            std::int32_t* code) override {
        std::lock_guard lock(mutex_);
        beginSignThread = std::this_thread::get_id();
        pins.emplace_back(pin);
        signOptions.push_back(options);
        interactiveFlags.push_back(interactive);
        signParents.push_back(parent);
        *code = beginSignCode;
        return beginSignResult;
    }
    // A null data pointer is rejected before recording or taking the code output, so that call
    // adds nothing to updates.
    std::uint32_t UpdateSign(zv::core::SignContext*, const std::uint8_t* data, std::uint32_t length, std::uint8_t final,
                             std::int32_t* code) override {
        std::lock_guard lock(mutex_);
        if (data == nullptr) return 0x80090027;  // as the core: no null data
        updates.push_back(Update{Bytes(data, data + length), final != 0, std::this_thread::get_id()});
        // After the push, size minus one is the index of this call, which is what failUpdateAt is
        // compared with.
        if (static_cast<int>(updates.size()) - 1 == failUpdateAt) {
            *code = updateFailureCode;
            return updateFailure;
        }
        *code = 0;
        return 0;
    }
    // Records the requested CAdES type and thread even when finishing fails.
    std::uint32_t FinishSign(zv::core::SignContext*, std::int32_t cadesType, Zarvena::CBlob* out,
                             std::int32_t* code) override {
        std::lock_guard lock(mutex_);
        finishSignThread = std::this_thread::get_id();
        finishedCadesType = cadesType;
        *code = finishCode;
        if (finishResult == 0 && finishCode == 0) out->assign(signature.data(), signature.size());
        return finishResult;
    }
    bool DestroySignContext(zv::core::SignContext*) override {
        --liveSignContexts;
        return true;
    }
    // The throw check comes before the counter, so a thrown call leaves liveVerifyContexts
    // unchanged.
    bool CreateVerifyContext(zv::core::VerifyContext** context) override {
        maybeThrow("CreateVerifyContext");
        ++liveVerifyContexts;
        *context = reinterpret_cast<zv::core::VerifyContext*>(0x7C);
        return true;
    }
    // Records copies of the certificate and signature bytes before returning beginVerifyResult. It
    // takes no lock.
    std::uint32_t BeginVerify(const std::uint8_t* cert, std::uint32_t certLength, const std::uint8_t* sig,
                              std::uint32_t sigLength, zv::core::VerifyContext*, Zarvena::CStringProxy* time,
                              std::int32_t* cades, std::int32_t* code) override {
        verifiedCertificate.assign(cert, cert + certLength);
        verifiedSignature.assign(sig, sig + sigLength);
        if (!timeText.empty()) *time = timeText;
        *cades = verifyCades;
        *code = beginVerifyCode;
        return beginVerifyResult;
    }
    std::uint32_t GetTimestampToken(zv::core::VerifyContext*, std::uint8_t* buffer, std::uint32_t* length,
                                    std::int32_t* code) override {
        *code = tokenResult != 0 ? 131 : 0;
        if (tokenResult != 0) return tokenResult;
        // Size query step: reports the token length and succeeds.
        if (buffer == nullptr) {
            *length = static_cast<std::uint32_t>(token.size());
            return 0;
        }
        // Copy step: the buffer must be exactly the queried size. Any other length fails and
        // copies nothing.
        if (*length != token.size()) return 0x80090004;
        std::copy(token.begin(), token.end(), buffer);
        return 0;
    }
    // Null data is rejected before recording, as in UpdateSign.
    std::uint32_t UpdateVerify(zv::core::VerifyContext*, const std::uint8_t* data, std::uint32_t length,
                               std::uint8_t final, std::int32_t* code) override {
        if (data == nullptr) return 0x80090027;
        verifyUpdates.push_back(Update{Bytes(data, data + length), final != 0, std::this_thread::get_id()});
        *code = updateVerifyCode;
        return updateVerifyResult;
    }
    bool GetVerifyResult(zv::core::VerifyContext*, zv::core::VerifyResult* result) override {
        *result = verifyResult;
        return true;
    }
    bool DestroyVerifyContext(zv::core::VerifyContext*) override {
        --liveVerifyContexts;
        return true;
    }
    bool CloseCertificateStore(zv::core::StoreHandle, std::uint32_t) override {
        --liveStores;
        return true;
    }
    // Follows the same early-stop rule as SelectCertificate: a nonzero result or code leaves both
    // blobs untouched.
    std::uint32_t ExportCertificates(Zarvena::CBlob* certs, Zarvena::CBlob* lengths, std::int32_t* code) override {
        *code = exportCode;
        if (exportResult != 0 || exportCode != 0) return exportResult;
        for (const Bytes& c : exported) {
            certs->append(c.data(), c.size());
            const auto n = static_cast<std::uint32_t>(c.size());
            // Lengths are the raw four bytes of a 32-bit value in host byte order, one per
            // certificate. For example, two certificates of 10 and 20 bytes give 30 certificate
            // bytes and 8 length bytes.
            lengths->append(&n, 4);
        }
        return 0;
    }
    bool GetCertificateChain(zv::core::CertificateHandle, Zarvena::CBlob* certs, Zarvena::CBlob* lengths) override {
        for (const Bytes& c : chain) {
            certs->append(c.data(), c.size());
            const auto n = static_cast<std::uint32_t>(c.size());
            lengths->append(&n, 4);
        }
        return true;
    }
    // The throw check runs before encodeOk, so throwIn wins when both are set.
    bool GetEncodedCertificate(zv::core::CertificateHandle, std::uint8_t* buffer, std::uint32_t* length) override {
        maybeThrow("GetEncodedCertificate");
        if (!encodeOk) return false;
        // Size query step of the two-step protocol.
        if (buffer == nullptr) {
            *length = static_cast<std::uint32_t>(certificate.size());
            return true;
        }
        // A buffer whose length differs from the certificate size fails without copying.
        if (*length != certificate.size()) return false;
        std::copy(certificate.begin(), certificate.end(), buffer);
        return true;
    }
    bool GetCertificateText(zv::core::CertificateHandle, Zarvena::CStringProxy field,
                            Zarvena::CWStringProxy* text) override {
        // A field name that is not a key in certificateTexts fails, and the text output is not
        // written.
        auto it = certificateTexts.find(field.str());
        if (it == certificateTexts.end()) return false;
        *text = it->second;
        return true;
    }
    // The search is recorded and both outputs are nulled before findOk is checked, so a failed
    // search still appears in searched and leaves null handles.
    bool FindCertificate(const Zarvena::CBlob& encoded, zv::core::StoreHandle* store,
                         zv::core::CertificateHandle* cert) override {
        maybeThrow("FindCertificate");
        searched.push_back(encoded.bytes());
        *store = nullptr;
        *cert = nullptr;
        if (!findOk) return false;
        ++liveCertificates;
        ++liveStores;
        *store = reinterpret_cast<zv::core::StoreHandle>(0x51);
        *cert = handle(0xC1);
        return true;
    }
    // A null handle is accepted but does not lower the counter.
    bool FreeCertificate(zv::core::CertificateHandle cert) override {
        if (cert != nullptr) --liveCertificates;
        return true;
    }
    // Always succeeds. Only 0x80090008 gets its specific text, and every other code gets the same
    // generic one.
    bool GetErrorText(std::uint32_t code, Zarvena::CWStringProxy* text) override {
        *text = code == 0x80090008 ? u"Invalid algorithm specified." : u"Some error.";
        return true;
    }
    bool GetLanguage(Zarvena::CWStringProxy* tag) override {
        *tag = language;
        return languageOk;
    }
    // Always accepts and records the call.
    bool RegisterDefaultHandler(Zarvena::CStringProxy product, std::uint32_t major, std::uint32_t track) override {
        defaultHandlerCalls.push_back(product.str() + "/" + std::to_string(major) + "/" + std::to_string(track));
        return true;
    }
    bool GetShowHostWindow(std::uint8_t* flag) override {
        *flag = showHostWindow;
        return true;
    }
    // Two-step read as in GetEncodedCertificate. An unknown path fails on both steps.
    bool ReadFileData(const char* path, std::uint8_t* buffer, std::uint32_t* length) override {
        maybeThrow("ReadFileData");
        auto it = files.find(path);
        if (it == files.end()) return false;
        if (buffer == nullptr) {
            *length = static_cast<std::uint32_t>(it->second.size());
            return true;
        }
        if (*length != it->second.size()) return false;
        std::copy(it->second.begin(), it->second.end(), buffer);
        return true;
    }
    // An unknown path fails and leaves both outputs unwritten.
    bool GetImageSize(const char* path, std::uint32_t* width, std::uint32_t* height) override {
        auto it = imageSizes.find(path);
        if (it == imageSizes.end()) return false;
        *width = it->second.first;
        *height = it->second.second;
        return true;
    }

private:
    // Throws std::runtime_error carrying the operation name. The default empty throwIn never
    // matches, because every caller passes a non-empty name.
    void maybeThrow(const char* op) const {
        if (throwIn == op) throw std::runtime_error(op);
    }
    // Taken only by BeginSign, UpdateSign and FinishSign.
    std::mutex mutex_;
};

}  // namespace plugintest
