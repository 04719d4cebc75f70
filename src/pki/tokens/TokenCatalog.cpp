/*
 * Reports the tokens present in the environment's PKCS #11 modules and their certificates, and
 * builds the pkcs11: link of one certificate's key. Both public functions start from modules(),
 * which throws when no module loads. They pass the modules through presentTokens to get each slot
 * holding a token with its info, then open a Session per token to search objects and read
 * attributes. The Session keeps a shared reference to its module, so the module outlives the
 * session it closes. Errors below the module level (a slot list, token info, session or search)
 * drop that item instead of throwing.
 */
#include "pki/tokens/TokenCatalog.h"

#include <p11-kit/pkcs11.h>

#include <optional>

#include "pki/keys/KeyError.h"
#include "pki/tokens/Pkcs11Module.h"
#include "pki/tokens/TokenUri.h"

namespace zv::pki {
namespace {

// A read-only session, closed at the end of the scope.
class Session {
public:
    // The session is opened without CKF_RW_SESSION, so it is read-only. A failed open leaves
    // handle 0, which the bool test and the destructor read as "no session".
    Session(const std::shared_ptr<Pkcs11Module>& module, CK_SLOT_ID slot) : module_(module) {
        if ((*module_)->C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &handle_) != CKR_OK) handle_ = 0;
    }
    ~Session() {
        if (handle_ != 0) (*module_)->C_CloseSession(handle_);
    }
    // Copying is deleted because two copies would both close the one handle.
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    explicit operator bool() const { return handle_ != 0; }

    // Returns every object of the class, narrowed to one CKA_ID when `id` is given. An error from
    // the init gives an empty list, and a failing C_FindObjects ends the loop with what was
    // gathered so far.
    std::vector<CK_OBJECT_HANDLE> find(CK_OBJECT_CLASS objectClass, const std::string* id = nullptr) const {
        CK_ATTRIBUTE pattern[] = {
            {CKA_CLASS, &objectClass, sizeof objectClass},
            {CKA_ID, id != nullptr ? const_cast<char*>(id->data()) : nullptr, id != nullptr ? id->size() : 0}};
        std::vector<CK_OBJECT_HANDLE> all;
        // The template length is 2 only when an id is given, so the CKA_ID entry with a null
        // pointer is never passed.
        if ((*module_)->C_FindObjectsInit(handle_, pattern, id != nullptr ? 2 : 1) != CKR_OK) return all;
        CK_OBJECT_HANDLE batch[32];
        CK_ULONG count = 0;
        // Reads 32 handles at a time until a call returns none; 70 objects, for example, come in
        // calls giving 32, 32, 6 and then 0.
        while ((*module_)->C_FindObjects(handle_, batch, 32, &count) == CKR_OK && count > 0)
            all.insert(all.end(), batch, batch + count);
        (*module_)->C_FindObjectsFinal(handle_);
        return all;
    }

    // A two-call read: the first call, with a null pointer, learns the length and the second fills
    // a buffer of that size. An error or CK_UNAVAILABLE_INFORMATION gives an empty string, so a
    // missing attribute and an empty one look alike.
    std::string attribute(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type) const {
        CK_ATTRIBUTE a{type, nullptr, 0};
        if ((*module_)->C_GetAttributeValue(handle_, object, &a, 1) != CKR_OK ||
            a.ulValueLen == CK_UNAVAILABLE_INFORMATION)
            return {};
        std::string value(a.ulValueLen, '\0');
        a.pValue = value.data();
        if ((*module_)->C_GetAttributeValue(handle_, object, &a, 1) != CKR_OK) return {};
        // Trims to the length reported by the second call.
        value.resize(a.ulValueLen);
        return value;
    }

private:
    std::shared_ptr<Pkcs11Module> module_;
    CK_SESSION_HANDLE handle_ = 0;
};

// A slot holding a token, with its module kept alive and the token info read once.
struct Slot {
    std::shared_ptr<Pkcs11Module> module;
    CK_SLOT_ID id;
    CK_TOKEN_INFO info;
};

// C_GetSlotList with CK_TRUE lists only slots with a token present. The first call sizes the
// vector, the second fills it and may lower count. A module whose listing fails is skipped, and so
// is a slot whose token info fails.
std::vector<Slot> presentTokens(const std::vector<std::shared_ptr<Pkcs11Module>>& modules) {
    std::vector<Slot> slots;
    for (const auto& module : modules) {
        CK_ULONG count = 0;
        if ((*module)->C_GetSlotList(CK_TRUE, nullptr, &count) != CKR_OK) continue;
        std::vector<CK_SLOT_ID> ids(count);
        if ((*module)->C_GetSlotList(CK_TRUE, ids.data(), &count) != CKR_OK) continue;
        ids.resize(count);
        for (const CK_SLOT_ID id : ids) {
            Slot slot{module, id, {}};
            if ((*module)->C_GetTokenInfo(id, &slot.info) == CKR_OK) slots.push_back(slot);
        }
    }
    return slots;
}

std::vector<std::uint8_t> bytes(const std::string& value) { return {value.begin(), value.end()}; }

// Pkcs11Module::all returns an empty list without error; here an empty list becomes
// TokenModuleMissing.
std::vector<std::shared_ptr<Pkcs11Module>> modules() {
    auto all = Pkcs11Module::all();
    if (all.empty())
        throw KeyError(KeyFailure::TokenModuleMissing,
                       "no PKCS #11 module is configured (p11-kit) or given (ZVPDF_PKCS11_MODULE)");
    return all;
}

}  // namespace

// Gives one entry per present token, in module and slot order. The PIN flags are as they stood
// when the token info was read.
std::vector<TokenEntry> listTokens() {
    std::vector<TokenEntry> entries;
    for (const Slot& slot : presentTokens(modules())) {
        TokenEntry entry;
        entry.module = slot.module->name();
        entry.label = paddedText(slot.info.label, sizeof slot.info.label);
        entry.serial = paddedText(slot.info.serialNumber, sizeof slot.info.serialNumber);
        entry.manufacturer = paddedText(slot.info.manufacturerID, sizeof slot.info.manufacturerID);
        entry.model = paddedText(slot.info.model, sizeof slot.info.model);
        entry.loginRequired = slot.info.flags & CKF_LOGIN_REQUIRED;
        entry.pinCountLow = slot.info.flags & CKF_USER_PIN_COUNT_LOW;
        entry.pinFinalTry = slot.info.flags & CKF_USER_PIN_FINAL_TRY;
        entry.pinLocked = slot.info.flags & CKF_USER_PIN_LOCKED;
        // A token whose session does not open is still listed, with no certificates.
        const Session session(slot.module, slot.id);
        if (session) {
            for (const CK_OBJECT_HANDLE object : session.find(CKO_CERTIFICATE)) {
                TokenCertificate certificate;
                certificate.id = session.attribute(object, CKA_ID);
                certificate.label = session.attribute(object, CKA_LABEL);
                certificate.der = bytes(session.attribute(object, CKA_VALUE));
                // The key counts as visible when a private or public key object with the
                // certificate's CKA_ID shows without login. A token that hides its private keys
                // can still show the public one.
                certificate.keyVisible = !session.find(CKO_PRIVATE_KEY, &certificate.id).empty() ||
                                         !session.find(CKO_PUBLIC_KEY, &certificate.id).empty();
                entry.certificates.push_back(std::move(certificate));
            }
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The first present token whose label or serial number equals `token` decides the result. A match
// that lacks the certificate throws TokenKeyMissing instead of searching the remaining tokens.
LinkedTokenCertificate tokenCertificate(const std::string& token, const std::string& id) {
    for (const Slot& slot : presentTokens(modules())) {
        const std::string label = paddedText(slot.info.label, sizeof slot.info.label);
        const std::string serial = paddedText(slot.info.serialNumber, sizeof slot.info.serialNumber);
        if (token != label && token != serial) continue;
        const Session session(slot.module, slot.id);
        // A session that did not open counts as a missing certificate.
        const auto found = session ? session.find(CKO_CERTIFICATE, &id) : std::vector<CK_OBJECT_HANDLE>();
        if (found.empty())
            throw KeyError(KeyFailure::TokenKeyMissing,
                           "the token \"" + label + "\" holds no certificate with that id");
        TokenUri uri;
        uri.token = label;
        uri.serial = serial;
        uri.id = id;
        uri.object = session.attribute(found.front(), CKA_LABEL);
        // A module given by path is named by it; one of p11-kit's by its name.
        if (slot.module->name() == slot.module->path())
            uri.modulePath = slot.module->path();
        else
            uri.moduleName = slot.module->name();
        // Returns the DER of the first matching certificate together with the link, which carries
        // the label, serial, id, object label and module.
        return {bytes(session.attribute(found.front(), CKA_VALUE)), uri.format()};
    }
    // Reached only when no present token matches by label or by serial number.
    throw KeyError(KeyFailure::TokenAbsent, "no token \"" + token + "\" (label or serial number) is inserted");
}

}  // namespace zv::pki
