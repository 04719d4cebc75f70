/*
 * Implements the core interface's certificate calls on top of the certificate list, chain building
 * and the "My" store, and wraps each body in guardBoundary or guardOr so that exceptions become
 * return values. exportCertificates and certificateChain fill two parallel blobs: the DER
 * encodings joined end to end, and one 4-byte length per certificate that lets the caller split
 * them. encodedCertificate follows a two-call pattern, first asking for the size and then copying.
 * findCertificate hands out raw handles released from their wrappers, so they outlive the call.
 */
#include "core/CertificateOperations.h"

#include <cstring>
#include <exception>
#include <span>
#include <vector>

#include "contracts/MessageCodes.h"
#include "core/CertificateList.h"
#include "core/ChainCertificates.h"
#include "core/UserTrust.h"
#include "pki/PkiError.h"
#include "pki/certificates/CertStore.h"
#include "pki/certificates/Certificate.h"
#include "pki/chain/X509Ref.h"
#include "zvlib/BoundaryGuard.h"
#include "zvlib/LastError.h"
#include "zvlib/WinError.h"

namespace zv::core {
namespace {

void appendLength(Zarvena::CBlob& lengths, std::size_t length) {
    // The length is cut to 32 bits and written low byte first: 1200 (0x4B0) becomes B0 04 00 00.
    const auto value = static_cast<std::uint32_t>(length);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    lengths.append(bytes, sizeof bytes);
}

// Returning the same error lets callers write "return failWith(...)" and keep the message code,
// the last error and the return value consistent.
std::uint32_t failWith(std::int32_t* messageCode, MessageCode code, std::uint32_t error) {
    if (messageCode != nullptr) *messageCode = code;
    Zarvena::setLastError(error);
    return error;
}

}  // namespace

std::uint32_t exportCertificates(Zarvena::CBlob* certificates, Zarvena::CBlob* lengths, std::int32_t* messageCode) {
    // The message code is cleared first, so a success reports MsgNone rather than a stale value.
    if (messageCode != nullptr) *messageCode = MsgNone;
    if (certificates == nullptr || lengths == nullptr) {
        return failWith(messageCode, MsgInvalidParameter, Zarvena::win::NTE_INVALID_PARAMETER);
    }
    return zv::guardBoundary<pki::PkiError>(
        [&]() -> std::uint32_t {
            CertificateList list;
            if (const std::uint32_t error = buildCertificateList(list); error != 0) {
                return failWith(messageCode, MsgStoreNotOpened, error);
            }
            // Built aside, so a failure half-way leaves the caller's blobs as they were.
            Zarvena::CBlob bytes;
            Zarvena::CBlob sizes;
            for (const CertificateEntry& entry : list.entries) {
                const std::vector<std::uint8_t>& der = entry.certificate.encoding();
                bytes.append(der.data(), der.size());
                appendLength(sizes, der.size());
            }
            *certificates += bytes;
            *lengths += sizes;
            return 0;
        },
        [&](const zv::BoundaryFailure& failure) {
            // An out-of-memory failure is reported as MsgMemory; any other failure inside the
            // guard is reported as store-not-opened.
            return failWith(messageCode, failure.kind == zv::FailureKind::OutOfMemory ? MsgMemory : MsgStoreNotOpened,
                            failure.code);
        },
        {Zarvena::win::NTE_NO_MEMORY, Zarvena::win::NTE_FAIL});
}

bool certificateChain(CertificateHandle certificate, Zarvena::CBlob* certificates, Zarvena::CBlob* lengths) {
    // Null arguments still return true and leave everything untouched, which keeps the function's
    // promise to always return true.
    if (certificate == nullptr || certificates == nullptr || lengths == nullptr) return true;
    zv::guardBoundary(
        [&] {
            const pki::Certificate cert = pki::Certificate::share(certificate);
            Zarvena::CBlob bytes;
            Zarvena::CBlob sizes;
            for (const std::vector<std::uint8_t>& der : chainCertificates(cert.encoding())) {
                bytes.append(der.data(), der.size());
                appendLength(sizes, der.size());
            }
            *certificates = bytes;
            *lengths = sizes;
        },
        // No chain: the caller's blobs stay as they were.
        [](const zv::BoundaryFailure&) {});
    return true;
}

bool encodedCertificate(CertificateHandle certificate, std::uint8_t* buffer, std::uint32_t* length) {
    if (certificate == nullptr || length == nullptr) return false;
    return zv::guardOr(false, [&] {
        const pki::Certificate cert = pki::Certificate::share(certificate);
        const std::vector<std::uint8_t>& der = cert.encoding();
        if (buffer == nullptr) {
            *length = static_cast<std::uint32_t>(der.size());
            return true;
        }
        // The length must match exactly, so a buffer that is larger than the encoding is refused
        // too.
        if (*length != der.size()) return false;
        std::memcpy(buffer, der.data(), der.size());
        return true;
    });
}

bool findCertificate(const Zarvena::CBlob& encoded, StoreHandle* store, CertificateHandle* certificate) {
    // Both outputs are cleared up front, so every false return leaves them null.
    if (store != nullptr) *store = nullptr;
    if (certificate != nullptr) *certificate = nullptr;
    if (certificate == nullptr) return false;
    return zv::guardOr(false, [&] {
        pki::Certificate decoded;
        try {
            // Bytes that do not decode return false here, and any other exception also ends up as
            // false through guardOr.
            decoded = pki::Certificate::decode(std::span<const std::uint8_t>(encoded.bytes()));
        } catch (const pki::PkiError&) {
            return false;
        }
        pki::CertStore my;
        try {
            my = pki::CertStore::openSystem("My", pki::StoreAccess::ExistingReadOnly);
        } catch (const pki::PkiError&) {
            // No store: the decoded certificate, without a key link.
        }
        pki::Certificate found;
        try {
            // my is false when the store did not open; findExisting looks up the decoded
            // certificate's own encoding.
            if (my) found = my.findExisting(decoded.encoding());
        } catch (const std::exception&) {
            // An unreadable store finds nothing.
        }
        *certificate = found ? found.release() : decoded.release();
        // The store is handed out whether or not the certificate came from it.
        if (store != nullptr) *store = my.release();
        return true;
    });
}

}  // namespace zv::core
