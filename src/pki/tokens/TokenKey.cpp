/*
 * Opens a signing key that stays on a token, for a certificate and its pkcs11: link. openTokenKey
 * first tries the cache. On a miss it finds the token, opens a session owned by a TokenSigner and
 * reads the certificate's public value and algorithm. It then picks a signing mechanism, logs in,
 * finds the private key by the link's id and checks any public key objects with that id against
 * the certificate. It ends by binding the signer to a fresh EVP_PKEY and keeping that key for
 * later calls. The order matters: the mechanism is checked before login so that no PIN is spent on
 * a token that cannot sign, and the key search follows login.
 */
#include "pki/tokens/TokenKey.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "pki/certificates/Certificate.h"
#include "pki/certificates/ZvCertificate.h"
#include "pki/keys/Cleanse.h"
#include "pki/keys/KeyError.h"
#include "pki/keys/PinPrompt.h"
#include "pki/openssl/WarnOnce.h"
#include "pki/tokens/GostMechanisms.h"
#include "pki/tokens/Pkcs11Module.h"
#include "pki/tokens/TokenKeyCache.h"
#include "pki/tokens/TokenSigner.h"
#include "pki/tokens/TokenUri.h"
#include "zvlib/TextCodec.h"

namespace zv::pki {
namespace {

// The token matched from the link: its module, slot, token info and label.
struct FoundToken {
    std::shared_ptr<Pkcs11Module> module;
    CK_SLOT_ID slot = 0;
    CK_TOKEN_INFO info{};
    std::string name;  // label, for messages
};

// For example, token "A" with serial "7" gives "\"A\" (serial number 7)", and an empty token with
// serial "7" gives "with serial number 7".
std::string describe(const TokenUri& uri) {
    if (uri.token.empty()) return "with serial number " + uri.serial;
    return "\"" + uri.token + "\"" + (uri.serial.empty() ? "" : " (serial number " + uri.serial + ")");
}

// `removed`: the token was in use and went away.
FoundToken findToken(const TokenUri& uri, bool removed) {
    // Walks the modules in the order forUri gives and returns the first present token that
    // matches. An empty label or serial in the link matches any token, so a link with neither
    // takes the first token present.
    for (const auto& module : Pkcs11Module::forUri(uri)) {
        CK_ULONG count = 0;
        if ((*module)->C_GetSlotList(CK_TRUE, nullptr, &count) != CKR_OK) continue;
        std::vector<CK_SLOT_ID> slots(count);
        if ((*module)->C_GetSlotList(CK_TRUE, slots.data(), &count) != CKR_OK) continue;
        slots.resize(count);
        for (const CK_SLOT_ID slot : slots) {
            FoundToken found{module, slot, {}, {}};
            if ((*module)->C_GetTokenInfo(slot, &found.info) != CKR_OK) continue;
            found.name = paddedText(found.info.label, sizeof found.info.label);
            const std::string serial = paddedText(found.info.serialNumber, sizeof found.info.serialNumber);
            if ((uri.token.empty() || found.name == uri.token) && (uri.serial.empty() || serial == uri.serial))
                return found;
        }
    }
    // The message mentions removal only when the cache reported that the kept session's token went
    // away.
    throw KeyError(KeyFailure::TokenAbsent,
                   "the token " + describe(uri) + (removed ? " was removed and" : "") + " is not inserted");
}

// The PIN as PKCS #11 takes it (UTF-8), from the caller or the prompt.
std::string pinFor(const Certificate& certificate, const KeyAccess& access) {
    // A caller's PIN is converted from a copy, and the copy is wiped on exit. login wipes the
    // returned UTF-8 string.
    if (!access.pin.empty()) {
        std::u16string copy(access.pin);
        const WipeOnExit wipeCopy(copy);
        return Zarvena::text::utf16ToUtf8(copy);
    }
    // Without allowPrompt, a default PinPrompt is used in place of pinPrompt().
    const PinPrompt prompt = access.allowPrompt ? pinPrompt() : PinPrompt();
    if (!prompt) throw KeyError(KeyFailure::PinRequired, "the key is on a token and no PIN was given");
    std::optional<std::u16string> pin =
        prompt(PinPromptRequest{certificate.simpleDisplayName(NameOf::Subject), promptParentWindow()});
    // No value from the prompt is taken as a cancelled entry.
    if (!pin) throw KeyError(KeyFailure::PromptRefused, "the PIN entry was cancelled");
    const WipeOnExit wipe(*pin);
    return Zarvena::text::utf16ToUtf8(*pin);
}

// When both flags are set, only the final-try warning is given. Each warning is keyed by its kind
// and the token label.
void warnIfFewTries(const FoundToken& token) {
    const CK_FLAGS flags = token.info.flags;
    if (flags & CKF_USER_PIN_FINAL_TRY)
        warnOnce("pin-final-try:" + token.name,
                 "the PIN of the token \"" + token.name + "\" has one try left: a wrong PIN locks it");
    else if (flags & CKF_USER_PIN_COUNT_LOW)
        warnOnce("pin-count-low:" + token.name,
                 "a wrong PIN was given for the token \"" + token.name + "\" before; its tries are counted down");
}

// Returns at once for tokens without CKF_LOGIN_REQUIRED.
void login(TokenSigner& signer, FoundToken& token, const Certificate& certificate, const KeyAccess& access) {
    if (!(token.info.flags & CKF_LOGIN_REQUIRED)) return;
    CK_FUNCTION_LIST* f = signer.module->operator->();
    // The login belongs to the whole process: another key of the token that
    // is open keeps it.
    CK_SESSION_INFO session{};
    // A session already in a user state means the process is logged in to the token, so no PIN is
    // asked.
    if (f->C_GetSessionInfo(signer.session, &session) == CKR_OK &&
        (session.state == CKS_RO_USER_FUNCTIONS || session.state == CKS_RW_USER_FUNCTIONS))
        return;
    CK_RV rv;
    // With a protected authentication path the PIN is entered on the reader, which is why a null
    // pointer and a zero length are passed.
    if (token.info.flags & CKF_PROTECTED_AUTHENTICATION_PATH) {
        rv = f->C_Login(signer.session, CKU_USER, nullptr, 0);  // the reader's own PIN pad
    } else {
        std::string pin = pinFor(certificate, access);
        const WipeOnExit wipe(pin);
        rv = f->C_Login(signer.session, CKU_USER, reinterpret_cast<CK_UTF8CHAR_PTR>(pin.data()), pin.size());
    }
    // CKR_USER_ALREADY_LOGGED_IN counts as success, for example when a login happened between the
    // state check and this call.
    if (rv == CKR_OK || rv == CKR_USER_ALREADY_LOGGED_IN) return;
    if (rv == CKR_PIN_INCORRECT) {
        // Never tried again here: each wrong try costs one of the token's.
        std::string left;
        // Re-reads the token info after the wrong PIN to learn the counter's state; the refreshed
        // flags stay in token.info.
        if (f->C_GetTokenInfo(token.slot, &token.info) == CKR_OK) {
            if (token.info.flags & CKF_USER_PIN_LOCKED)
                throw KeyError(KeyFailure::PinLocked,
                               "the PIN is wrong and the token \"" + token.name + "\" is now locked");
            if (token.info.flags & CKF_USER_PIN_FINAL_TRY)
                left = "; one try is left before the token locks";
            else if (token.info.flags & CKF_USER_PIN_COUNT_LOW)
                left = "; the token counts its tries down, a few are left";
        }
        throw KeyError(KeyFailure::WrongPin, "the PIN of the token \"" + token.name + "\" is wrong" + left);
    }
    // Other codes go through tokenError; CKR_PIN_LOCKED, for example, becomes PinLocked.
    throw tokenError(rv, token.name, "the token refused the login");
}

// Unlike the catalog's search, errors throw here. One C_FindObjects call reads at most four
// handles.
std::vector<CK_OBJECT_HANDLE> findObjects(const TokenSigner& signer, CK_OBJECT_CLASS objectClass,
                                          const std::string& id) {
    CK_FUNCTION_LIST* f = signer.module->operator->();
    CK_ATTRIBUTE pattern[] = {{CKA_CLASS, &objectClass, sizeof objectClass},
                              {CKA_ID, const_cast<char*>(id.data()), id.size()}};
    if (const CK_RV rv = f->C_FindObjectsInit(signer.session, pattern, 2); rv != CKR_OK)
        throw tokenError(rv, signer.tokenName, "the token does not search its keys");
    std::vector<CK_OBJECT_HANDLE> found(4);
    CK_ULONG count = 0;
    const CK_RV rv = f->C_FindObjects(signer.session, found.data(), found.size(), &count);
    // The search is finalised before its result is checked, so it ends on both paths.
    f->C_FindObjectsFinal(signer.session);
    if (rv != CKR_OK) throw tokenError(rv, signer.tokenName, "the token does not search its keys");
    found.resize(count);
    return found;
}

// The same two-call read as the catalog's, but nullopt tells a missing or unreadable attribute
// apart from an empty one.
std::optional<std::string> attribute(const TokenSigner& signer, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) {
    CK_FUNCTION_LIST* f = signer.module->operator->();
    CK_ATTRIBUTE a{type, nullptr, 0};
    if (f->C_GetAttributeValue(signer.session, object, &a, 1) != CKR_OK || a.ulValueLen == CK_UNAVAILABLE_INFORMATION)
        return std::nullopt;
    std::string value(a.ulValueLen, '\0');
    a.pValue = value.data();
    if (f->C_GetAttributeValue(signer.session, object, &a, 1) != CKR_OK) return std::nullopt;
    value.resize(a.ulValueLen);
    return value;
}

// The certificate's public key bytes: little-endian X || Y, the contents of
// the OCTET STRING in its SubjectPublicKeyInfo.
std::string publicValueOf(X509* x509, int& algorithmNid) {
    ASN1_OBJECT* algorithm = nullptr;
    const unsigned char* bits = nullptr;
    int length = 0;
    X509_ALGOR* parameters = nullptr;
    // On failure this returns an empty string and leaves algorithmNid as the caller set it,
    // NID_undef, which mechanismsFor rejects as MechanismUnsupported.
    if (X509_PUBKEY_get0_param(&algorithm, &bits, &length, &parameters, X509_get_X509_PUBKEY(x509)) != 1) return {};
    algorithmNid = OBJ_obj2nid(algorithm);
    const std::string octets(reinterpret_cast<const char*>(bits), static_cast<std::size_t>(length));
    // Bits that do not start with the OCTET STRING tag 0x04 are returned whole.
    if (octets.size() < 2 || octets[0] != 0x04) return octets;
    const auto first = static_cast<unsigned char>(octets[1]);
    // DER length: a short form is one byte, and a long form is 0x80|n followed by n bytes. For
    // example, 04 40 before 64 bytes gives a header of 2, and 04 81 80 before 128 bytes gives a
    // header of 3.
    const std::size_t header = (first & 0x80) ? 2 + (first & 0x7f) : 2;
    // A header that runs to or past the end gives an empty value.
    return header < octets.size() ? octets.substr(header) : std::string();
}

// Tokens keep the public value either bare (as PKCS #11 describes it) or as
// the DER OCTET STRING of the certificate.
bool samePublicValue(const std::string& onToken, const std::string& inCertificate) {
    // Matches either equal bytes or a token value that starts with 0x04 and ends with the
    // certificate's bytes, such as 04 40 followed by the same 64 bytes.
    if (onToken == inCertificate) return true;
    return onToken.size() > inCertificate.size() && onToken[0] == 0x04 &&
           onToken.compare(onToken.size() - inCertificate.size(), std::string::npos, inCertificate) == 0;
}

// `raw` signs a digest computed by the GOST engine; `onToken` takes the data and hashes it on the
// token.
struct Mechanisms {
    CK_MECHANISM_TYPE raw;
    CK_MECHANISM_TYPE onToken;
    const char* algorithm;
};

// Covers only the three GOST key types; 2001 and 2012-256 share the raw mechanism.
Mechanisms mechanismsFor(int algorithmNid) {
    switch (algorithmNid) {
        case NID_id_GostR3410_2001:
            return {CKM_GOSTR3410, CKM_GOSTR3410_WITH_GOSTR3411, "GOST R 34.10-2001"};
        case NID_id_GostR3410_2012_256:
            return {CKM_GOSTR3410, p11::mechGost12_256, "GOST R 34.10-2012 (256 bits)"};
        case NID_id_GostR3410_2012_512:
            return {p11::mechGost512, p11::mechGost12_512, "GOST R 34.10-2012 (512 bits)"};
        default:
            throw KeyError(KeyFailure::MechanismUnsupported, "the certificate's key is not a GOST key");
    }
}

// Prefers the raw mechanism and falls back to the token hashing the data itself. hashesOnToken
// later chooses which engine bindTokenSigner attaches.
void chooseMechanism(TokenSigner& signer, const FoundToken& token, int algorithmNid) {
    const Mechanisms wanted = mechanismsFor(algorithmNid);
    CK_FUNCTION_LIST* f = signer.module->operator->();
    CK_ULONG count = 0;
    std::vector<CK_MECHANISM_TYPE> offered;
    CK_RV rv = f->C_GetMechanismList(token.slot, nullptr, &count);
    if (rv == CKR_OK) {
        offered.resize(count);
        rv = f->C_GetMechanismList(token.slot, offered.data(), &count);
        offered.resize(count);
    }
    if (rv != CKR_OK) throw tokenError(rv, token.name, "the token does not list its mechanisms");
    // A mechanism counts only when the token lists it and its info has CKF_SIGN.
    auto signs = [&](CK_MECHANISM_TYPE type) {
        if (std::find(offered.begin(), offered.end(), type) == offered.end()) return false;
        CK_MECHANISM_INFO info{};
        return f->C_GetMechanismInfo(token.slot, type, &info) == CKR_OK && (info.flags & CKF_SIGN) != 0;
    };
    if (signs(wanted.raw)) {
        signer.mechanism = wanted.raw;
    } else if (signs(wanted.onToken)) {
        signer.mechanism = wanted.onToken;
        signer.hashesOnToken = true;
    } else {
        throw KeyError(KeyFailure::MechanismUnsupported,
                       "the token \"" + token.name + "\" cannot sign with " + wanted.algorithm + " keys");
    }
    // A 512-bit key gives 128 bytes (two 64-byte halves); the others give 64 bytes (two 32-byte
    // halves).
    signer.signatureSize = algorithmNid == NID_id_GostR3410_2012_512 ? 128 : 64;
}

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

// A public key object of its own (not the certificate's cached one), to
// carry the binding.
std::unique_ptr<EVP_PKEY, PkeyFree> ownPublicKey(X509* x509) {
    // Re-encodes the certificate's SubjectPublicKeyInfo and decodes it again, giving a new
    // EVP_PKEY whose ex_data and engine are set apart from the certificate's key.
    unsigned char* der = nullptr;
    const int length = i2d_X509_PUBKEY(X509_get_X509_PUBKEY(x509), &der);
    std::unique_ptr<EVP_PKEY, PkeyFree> key;
    if (length > 0) {
        const unsigned char* p = der;
        key.reset(d2i_PUBKEY(nullptr, &p, length));
    }
    OPENSSL_free(der);
    if (!key) {
        // Clears OpenSSL's error queue so the KeyError alone reports the failure.
        ERR_clear_error();
        throw KeyError(KeyFailure::BadKeyFile, "the certificate's public key cannot be read");
    }
    return key;
}

}  // namespace

PrivateKey openTokenKey(const Certificate& certificate, std::string_view link, const KeyAccess& access) {
    const TokenUri uri = TokenUri::parse(link);
    // Logged in once per process: the PIN is not asked again while the
    // token stays in.
    bool removed = false;
    // On a hit, the kept key comes back with a reference of its own. On a drop, `removed` tells
    // findToken to word the absence as a removal.
    if (EvpPkeyPtr kept = cachedTokenKey(link, certificate.encoding(), removed)) return PrivateKey(kept.release());
    FoundToken token = findToken(uri, removed);
    // A locked PIN is refused before a session is opened or a PIN asked.
    if (token.info.flags & CKF_USER_PIN_LOCKED)
        throw KeyError(KeyFailure::PinLocked, "the PIN of the token \"" + token.name + "\" is locked");
    warnIfFewTries(token);

    auto signer = std::make_shared<TokenSigner>();
    signer->module = token.module;
    signer->tokenName = token.name;
    CK_FUNCTION_LIST* f = signer->module->operator->();
    // The signer owns the session, and its destructor closes it, also when a later step throws.
    if (const CK_RV rv = f->C_OpenSession(token.slot, CKF_SERIAL_SESSION, nullptr, nullptr, &signer->session);
        rv != CKR_OK)
        throw tokenError(rv, token.name, "the token does not open a session");

    X509* x509 = x509Of(certificate);
    int algorithmNid = NID_undef;
    const std::string publicValue = publicValueOf(x509, algorithmNid);
    chooseMechanism(*signer, token, algorithmNid);
    login(*signer, token, certificate, access);

    // Searched only after login, since private key objects are commonly hidden until then.
    const auto keys = findObjects(*signer, CKO_PRIVATE_KEY, uri.id);
    if (keys.empty())
        throw KeyError(KeyFailure::TokenKeyMissing, "the token \"" + token.name + "\" holds no key with the link's id");
    signer->key = keys.front();
    // Every public key object with the id whose CKA_VALUE is readable must match. When there are
    // no such objects, or none is readable, the key passes unchecked.
    for (const CK_OBJECT_HANDLE publicKey : findObjects(*signer, CKO_PUBLIC_KEY, uri.id)) {
        const auto value = attribute(*signer, publicKey, CKA_VALUE);
        if (value && !samePublicValue(*value, publicValue))
            throw KeyError(KeyFailure::KeyMismatch, "the key on the token does not belong to the certificate");
    }

    auto key = ownPublicKey(x509);
    // The key is bound before it is kept. keepTokenKey takes its own reference, and the returned
    // PrivateKey holds the other.
    bindTokenSigner(key.get(), signer);
    keepTokenKey(link, certificate.encoding(), key.get(), std::move(signer));
    return PrivateKey(key.release());
}

}  // namespace zv::pki
