// zvtesttoken: a PKCS #11 module over a folder of GOST keys and certificates
// (see TokenFolder.h), for the tests of the token key layer and for trying
// the product without a token. One lock serialises every call.

#include <openssl/objects.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pki/tokens/GostMechanisms.h"
#include "testtoken/TokenFolder.h"
#include "testtoken/TokenSigner.h"

namespace zv::testtoken {
namespace {

// Object handles are slot * 0x10000 + index + 1. For example, object 0 of slot 2 gets 131073, so 0
// is never a handle.
constexpr CK_ULONG objectsPerSlot = 0x10000;

// Holds one C_SignInit to C_Sign/C_SignFinal sequence. digest is set for mechanisms that hash the
// data here; otherwise collected holds the digest the caller passed. updated marks that
// C_SignUpdate was used, after which C_Sign is refused.
struct SignOperation {
    CK_MECHANISM_TYPE mechanism = 0;
    const TokenObject* key = nullptr;
    std::optional<RunningDigest> digest;  // the mechanisms that hash here
    std::string collected;                // raw mechanisms: the digest given
    bool updated = false;
};

// A session lasts until C_CloseSession, C_CloseAllSessions, C_Finalize or the removal of its
// token. At most one search and one sign operation run in it at a time.
struct Session {
    CK_SLOT_ID slot = 0;
    CK_FLAGS flags = 0;
    std::optional<std::vector<CK_OBJECT_HANDLE>> found;  // between FindObjectsInit and Final
    std::size_t foundNext = 0;
    std::optional<SignOperation> sign;
};

// Holds all of the module's state, shared by every entry point under lock. loggedIn has one entry
// per slot and is indexed by slot id like slots. Session handles start at 1, and nextSession is
// never reset, not even by C_Finalize.
struct Module {
    std::mutex lock;
    bool initialized = false;
    std::vector<Slot> slots;
    std::vector<bool> loggedIn;
    std::map<CK_SESSION_HANDLE, Session> sessions;
    CK_SESSION_HANDLE nextSession = 1;
};

Module& module() {
    // A function-local static is built on first use, by the first entry point that calls it.
    static Module instance;
    return instance;
}

void padded(CK_UTF8CHAR* field, std::size_t size, const std::string& text) {
    // PKCS #11 text fields are blank-padded, not NUL-terminated, and longer text is cut at size
    // bytes.
    std::memset(field, ' ', size);
    std::memcpy(field, text.data(), std::min(size, text.size()));
}

// Slot ids are indices into m.slots; any id at or past its size is unknown.
Slot* slotOf(Module& m, CK_SLOT_ID id) { return id < m.slots.size() ? &m.slots[id] : nullptr; }

// The slot holding a token, or the reason there is none.
CK_RV presentSlot(Module& m, CK_SLOT_ID id, const Slot*& slot) {
    if (!m.initialized) return CKR_CRYPTOKI_NOT_INITIALIZED;
    slot = slotOf(m, id);
    if (slot == nullptr) return CKR_SLOT_ID_INVALID;
    // Checks run in this order: not initialized, unknown slot, no token.
    return slot->present() ? CKR_OK : CKR_TOKEN_NOT_PRESENT;
}

void dropSessionsOf(Module& m, CK_SLOT_ID slot) {
    // Erasing the sessions also ends their searches and sign operations, which live inside the
    // Session values.
    std::erase_if(m.sessions, [&](const auto& entry) { return entry.second.slot == slot; });
    m.loggedIn[slot] = false;
}

// The session, or the reason there is none. A token pulled out ends its
// sessions and its login, as a real reader does.
CK_RV sessionOf(Module& m, CK_SESSION_HANDLE handle, Session*& session) {
    if (!m.initialized) return CKR_CRYPTOKI_NOT_INITIALIZED;
    const auto it = m.sessions.find(handle);
    if (it == m.sessions.end()) return CKR_SESSION_HANDLE_INVALID;
    // Presence is checked on every session call, so a removed token is noticed the next time any
    // of its slot's sessions is used.
    if (!m.slots[it->second.slot].present()) {
        dropSessionsOf(m, it->second.slot);
        return CKR_DEVICE_REMOVED;
    }
    session = &it->second;
    return CKR_OK;
}

bool visible(const Module& m, const Session& session, const TokenObject& object) {
    // Public objects are always visible; private ones only while the slot's user is logged in.
    return !object.isPrivate() || m.loggedIn[session.slot];
}

const TokenObject* objectOf(const Module& m, const Session& session, CK_OBJECT_HANDLE handle) {
    // The handle must belong to the session's slot. For example, 131073 in a session of slot 1
    // gives 131073/65536 = 2 and is refused. A low part of 0 makes the index wrap to the largest
    // size_t, which fails the range check.
    if (handle == 0 || handle / objectsPerSlot != session.slot) return nullptr;
    const std::size_t index = handle % objectsPerSlot - 1;
    const auto& objects = m.slots[session.slot].objects;
    if (index >= objects.size() || !visible(m, session, objects[index])) return nullptr;
    return &objects[index];
}

// Mechanisms that hash the data inside the module map to their OpenSSL digest NID. 0 means the
// caller passes a ready digest.
int mechanismDigest(CK_MECHANISM_TYPE mechanism) {
    switch (mechanism) {
        case CKM_GOSTR3410_WITH_GOSTR3411:
            return NID_id_GostR3411_94;
        case pki::p11::mechGost12_256:
            return NID_id_GostR3411_2012_256;
        case pki::p11::mechGost12_512:
            return NID_id_GostR3411_2012_512;
        default:
            return 0;
    }
}

int mechanismBits(CK_MECHANISM_TYPE mechanism) {
    // Gives the key size in bits the mechanism requires: 512 for the two 512-bit mechanisms and
    // 256 for all others.
    return mechanism == pki::p11::mechGost512 || mechanism == pki::p11::mechGost12_512 ? 512 : 256;
}

// Follows the PKCS #11 two-call pattern. A null buffer asks for the length, and a short buffer
// gets CKR_BUFFER_TOO_SMALL with the needed length. *length is always set to the value's size.
CK_RV copyOut(const std::string& value, CK_BYTE_PTR out, CK_ULONG_PTR length) {
    if (out == nullptr) {
        *length = value.size();
        return CKR_OK;
    }
    if (*length < value.size()) {
        *length = value.size();
        return CKR_BUFFER_TOO_SMALL;
    }
    std::memcpy(out, value.data(), value.size());
    *length = value.size();
    return CKR_OK;
}

// ---- general ----

CK_RV initialize(void*) {
    Module& m = module();
    const std::lock_guard guard(m.lock);
    if (m.initialized) return CKR_CRYPTOKI_ALREADY_INITIALIZED;
    // Signing needs the GOST engine; if it does not load, the module stays uninitialized.
    if (!loadGostEngine()) return CKR_GENERAL_ERROR;
    const auto folder = tokenFolder();
    // With no token folder path, the module starts with no slots rather than failing.
    m.slots = folder.empty() ? std::vector<Slot>() : readTokenFolder(folder);
    m.loggedIn.assign(m.slots.size(), false);
    m.sessions.clear();
    m.initialized = true;
    return CKR_OK;
}

CK_RV finalize(void* reserved) {
    // C_Finalize requires a null reserved argument.
    if (reserved != nullptr) return CKR_ARGUMENTS_BAD;
    Module& m = module();
    const std::lock_guard guard(m.lock);
    if (!m.initialized) return CKR_CRYPTOKI_NOT_INITIALIZED;
    // Each finalize is recorded through countIn on the folder's "finalized" file.
    if (const auto folder = tokenFolder(); !folder.empty()) countIn(folder / "finalized");
    m.sessions.clear();
    m.slots.clear();
    m.loggedIn.clear();
    m.initialized = false;
    return CKR_OK;
}

CK_RV getInfo(CK_INFO_PTR info) {
    if (info == nullptr) return CKR_ARGUMENTS_BAD;
    // Zeroing first leaves the flags and reserved fields at 0.
    std::memset(info, 0, sizeof *info);
    info->cryptokiVersion = {CRYPTOKI_VERSION_MAJOR, CRYPTOKI_VERSION_MINOR};
    padded(info->manufacturerID, sizeof info->manufacturerID, "Zarvena test");
    padded(info->libraryDescription, sizeof info->libraryDescription, "Zarvena test token");
    info->libraryVersion = {1, 0};
    return CKR_OK;
}

CK_RV getSlotList(CK_BBOOL tokenPresent, CK_SLOT_ID_PTR list, CK_ULONG_PTR count) {
    Module& m = module();
    const std::lock_guard guard(m.lock);
    if (!m.initialized) return CKR_CRYPTOKI_NOT_INITIALIZED;
    if (count == nullptr) return CKR_ARGUMENTS_BAD;
    std::vector<CK_SLOT_ID> ids;
    for (CK_SLOT_ID id = 0; id < m.slots.size(); ++id)
        if (!tokenPresent || m.slots[id].present()) ids.push_back(id);
    if (list == nullptr) {
        *count = ids.size();
        return CKR_OK;
    }
    // Same two-call protocol as copyOut: the count is set on every path.
    if (*count < ids.size()) {
        *count = ids.size();
        return CKR_BUFFER_TOO_SMALL;
    }
    std::copy(ids.begin(), ids.end(), list);
    *count = ids.size();
    return CKR_OK;
}

CK_RV getSlotInfo(CK_SLOT_ID id, CK_SLOT_INFO_PTR info) {
    Module& m = module();
    const std::lock_guard guard(m.lock);
    if (!m.initialized) return CKR_CRYPTOKI_NOT_INITIALIZED;
    const Slot* slot = slotOf(m, id);
    if (slot == nullptr) return CKR_SLOT_ID_INVALID;
    if (info == nullptr) return CKR_ARGUMENTS_BAD;
    std::memset(info, 0, sizeof *info);
    padded(info->slotDescription, sizeof info->slotDescription, "Zarvena test reader " + std::to_string(id));
    padded(info->manufacturerID, sizeof info->manufacturerID, "Zarvena test");
    // A slot without a token is still described, just without CKF_TOKEN_PRESENT.
    info->flags = CKF_REMOVABLE_DEVICE | CKF_HW_SLOT | (slot->present() ? CKF_TOKEN_PRESENT : 0);
    return CKR_OK;
}

CK_RV getTokenInfo(CK_SLOT_ID id, CK_TOKEN_INFO_PTR info) {
    Module& m = module();
    const std::lock_guard guard(m.lock);
    const Slot* slot = nullptr;
    if (const CK_RV rv = presentSlot(m, id, slot); rv != CKR_OK) return rv;
    if (info == nullptr) return CKR_ARGUMENTS_BAD;
    std::memset(info, 0, sizeof *info);
    padded(info->label, sizeof info->label, slot->label);
    padded(info->manufacturerID, sizeof info->manufacturerID, "Zarvena test");
    padded(info->model, sizeof info->model, "folder token");
    padded(info->serialNumber, sizeof info->serialNumber, slot->serial);
    // retriesLeft drives the PIN flags. With maxRetries 3, 2 left sets COUNT_LOW; 1 left sets
    // COUNT_LOW and FINAL_TRY; 0 left sets COUNT_LOW and LOCKED.
    const int left = slot->retriesLeft();
    info->flags = CKF_TOKEN_INITIALIZED | CKF_USER_PIN_INITIALIZED | CKF_LOGIN_REQUIRED | CKF_WRITE_PROTECTED;
    if (left < slot->maxRetries) info->flags |= CKF_USER_PIN_COUNT_LOW;
    if (left == 1) info->flags |= CKF_USER_PIN_FINAL_TRY;
    if (left <= 0) info->flags |= CKF_USER_PIN_LOCKED;
    info->ulMaxSessionCount = CK_EFFECTIVELY_INFINITE;
    // No read-write sessions exist, because openSession refuses CKF_RW_SESSION.
    info->ulMaxRwSessionCount = 0;
    info->ulMaxPinLen = 32;
    info->ulMinPinLen = 4;
    info->ulTotalPublicMemory = info->ulFreePublicMemory = CK_UNAVAILABLE_INFORMATION;
    info->ulTotalPrivateMemory = info->ulFreePrivateMemory = CK_UNAVAILABLE_INFORMATION;
    info->hardwareVersion = {1, 0};
    info->firmwareVersion = {1, 0};
    return CKR_OK;
}

CK_RV getMechanismList(CK_SLOT_ID id, CK_MECHANISM_TYPE_PTR list, CK_ULONG_PTR count) {
    Module& m = module();
    const std::lock_guard guard(m.lock);
    const Slot* slot = nullptr;
    if (const CK_RV rv = presentSlot(m, id, slot); rv != CKR_OK) return rv;
    if (count == nullptr) return CKR_ARGUMENTS_BAD;
    const auto mechanisms = slot->mechanisms();
    if (list == nullptr) {
        *count = mechanisms.size();
        return CKR_OK;
    }
    if (*count < mechanisms.size()) {
        *count = mechanisms.size();
        return CKR_BUFFER_TOO_SMALL;
    }
    std::copy(mechanisms.begin(), mechanisms.end(), list);
    *count = mechanisms.size();
    return CKR_OK;
}

CK_RV getMechanismInfo(CK_SLOT_ID id, CK_MECHANISM_TYPE type, CK_MECHANISM_INFO_PTR info) {
    Module& m = module();
    const std::lock_guard guard(m.lock);
    const Slot* slot = nullptr;
    if (const CK_RV rv = presentSlot(m, id, slot); rv != CKR_OK) return rv;
    if (info == nullptr) return CKR_ARGUMENTS_BAD;
    const auto mechanisms = slot->mechanisms();
    if (std::find(mechanisms.begin(), mechanisms.end(), type) == mechanisms.end()) return CKR_MECHANISM_INVALID;
    // Each mechanism works with exactly one key size, so the minimum and maximum are equal.
    info->ulMinKeySize = info->ulMaxKeySize = static_cast<CK_ULONG>(mechanismBits(type));
    info->flags = CKF_HW | CKF_SIGN;
    return CKR_OK;
}

// ---- sessions and login ----

CK_RV openSession(CK_SLOT_ID id, CK_FLAGS flags, void*, CK_NOTIFY, CK_SESSION_HANDLE_PTR handle) {
    Module& m = module();
    const std::lock_guard guard(m.lock);
    const Slot* slot = nullptr;
    if (const CK_RV rv = presentSlot(m, id, slot); rv != CKR_OK) return rv;
    // Serial sessions are mandatory, and read-write ones are refused because the token is
    // write-protected.
    if (!(flags & CKF_SERIAL_SESSION)) return CKR_SESSION_PARALLEL_NOT_SUPPORTED;
    if (flags & CKF_RW_SESSION) return CKR_TOKEN_WRITE_PROTECTED;
    if (handle == nullptr) return CKR_ARGUMENTS_BAD;
    Session session;
    session.slot = id;
    session.flags = flags;
    *handle = m.nextSession++;
    m.sessions[*handle] = std::move(session);
    return CKR_OK;
}

CK_RV closeSession(CK_SESSION_HANDLE handle) {
    Module& m = module();
    const std::lock_guard guard(m.lock);
    if (!m.initialized) return CKR_CRYPTOKI_NOT_INITIALIZED;
    const auto it = m.sessions.find(handle);
    if (it == m.sessions.end()) return CKR_SESSION_HANDLE_INVALID;
    const CK_SLOT_ID slot = it->second.slot;
    m.sessions.erase(it);
    // The login belongs to the application: it ends with its last session.
    if (std::none_of(m.sessions.begin(), m.sessions.end(), [&](const auto& e) { return e.second.slot == slot; }))
        m.loggedIn[slot] = false;
    return CKR_OK;
}

CK_RV closeAllSessions(CK_SLOT_ID id) {
    Module& m = module();
    const std::lock_guard guard(m.lock);
    if (!m.initialized) return CKR_CRYPTOKI_NOT_INITIALIZED;
    if (slotOf(m, id) == nullptr) return CKR_SLOT_ID_INVALID;
    dropSessionsOf(m, id);
    return CKR_OK;
}

CK_RV getSessionInfo(CK_SESSION_HANDLE handle, CK_SESSION_INFO_PTR info) {
    Module& m = module();
    const std::lock_guard guard(m.lock);
    Session* session = nullptr;
    if (const CK_RV rv = sessionOf(m, handle, session); rv != CKR_OK) return rv;
    if (info == nullptr) return CKR_ARGUMENTS_BAD;
    info->slotID = session->slot;
    // All sessions are read-only, so only the two RO states can occur.
    info->state = m.loggedIn[session->slot] ? CKS_RO_USER_FUNCTIONS : CKS_RO_PUBLIC_SESSION;
    info->flags = session->flags;
    info->ulDeviceError = 0;
    return CKR_OK;
}

CK_RV login(CK_SESSION_HANDLE handle, CK_USER_TYPE user, CK_UTF8CHAR_PTR pin, CK_ULONG pinLength) {
    Module& m = module();
    const std::lock_guard guard(m.lock);
    Session* session = nullptr;
    if (const CK_RV rv = sessionOf(m, handle, session); rv != CKR_OK) return rv;
    if (user != CKU_USER) return CKR_USER_TYPE_INVALID;
    const Slot& slot = m.slots[session->slot];
    // loginTried runs on every attempt that gets this far, before the already-logged-in and lock
    // checks.
    slot.loginTried();
    if (m.loggedIn[session->slot]) return CKR_USER_ALREADY_LOGGED_IN;
    const int left = slot.retriesLeft();
    if (left <= 0) return CKR_PIN_LOCKED;
    // A null PIN with length 0 is taken as the empty PIN.
    if (pin == nullptr && pinLength != 0) return CKR_ARGUMENTS_BAD;
    const std::string given(reinterpret_cast<const char*>(pin), pinLength);
    if (given != slot.pin) {
        // A wrong PIN costs one retry, for example from 3 left to 2. At 0 left, later attempts get
        // CKR_PIN_LOCKED without any comparison.
        slot.setRetriesLeft(left - 1);
        return CKR_PIN_INCORRECT;
    }
    // A correct PIN restores the full count; it is written only when it changed.
    if (left != slot.maxRetries) slot.setRetriesLeft(slot.maxRetries);
    m.loggedIn[session->slot] = true;
    return CKR_OK;
}

CK_RV logout(CK_SESSION_HANDLE handle) {
    Module& m = module();
    const std::lock_guard guard(m.lock);
    Session* session = nullptr;
    if (const CK_RV rv = sessionOf(m, handle, session); rv != CKR_OK) return rv;
    if (!m.loggedIn[session->slot]) return CKR_USER_NOT_LOGGED_IN;
    m.loggedIn[session->slot] = false;
    return CKR_OK;
}

// ---- objects ----

CK_RV getAttributeValue(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE objectHandle, CK_ATTRIBUTE_PTR attributes,
                        CK_ULONG count) {
    Module& m = module();
    const std::lock_guard guard(m.lock);
    Session* session = nullptr;
    if (const CK_RV rv = sessionOf(m, handle, session); rv != CKR_OK) return rv;
    const TokenObject* object = objectOf(m, *session, objectHandle);
    if (object == nullptr) return CKR_OBJECT_HANDLE_INVALID;
    if (attributes == nullptr && count != 0) return CKR_ARGUMENTS_BAD;
    CK_RV result = CKR_OK;
    for (CK_ULONG i = 0; i < count; ++i) {
        CK_ATTRIBUTE& attribute = attributes[i];
        // A private key's value is never returned, and the loop still fills the remaining
        // attributes.
        if (object->objectClass == CKO_PRIVATE_KEY && attribute.type == CKA_VALUE) {
            attribute.ulValueLen = CK_UNAVAILABLE_INFORMATION;
            result = CKR_ATTRIBUTE_SENSITIVE;
            continue;
        }
        const auto it = object->attributes.find(attribute.type);
        if (it == object->attributes.end()) {
            attribute.ulValueLen = CK_UNAVAILABLE_INFORMATION;
            // CKR_ATTRIBUTE_SENSITIVE overrides any earlier result; other errors are kept only
            // when no error was recorded before. Every failed entry gets
            // CK_UNAVAILABLE_INFORMATION.
            if (result == CKR_OK) result = CKR_ATTRIBUTE_TYPE_INVALID;
            continue;
        }
        // A null pValue gives only the length, through copyOut.
        const CK_RV rv = copyOut(it->second, static_cast<CK_BYTE_PTR>(attribute.pValue), &attribute.ulValueLen);
        if (rv != CKR_OK) {
            attribute.ulValueLen = CK_UNAVAILABLE_INFORMATION;
            if (result == CKR_OK) result = rv;
        }
    }
    return result;
}

CK_RV findObjectsInit(CK_SESSION_HANDLE handle, CK_ATTRIBUTE_PTR pattern, CK_ULONG count) {
    Module& m = module();
    const std::lock_guard guard(m.lock);
    Session* session = nullptr;
    if (const CK_RV rv = sessionOf(m, handle, session); rv != CKR_OK) return rv;
    // A second init before C_FindObjectsFinal is refused.
    if (session->found) return CKR_OPERATION_ACTIVE;
    if (pattern == nullptr && count != 0) return CKR_ARGUMENTS_BAD;
    std::vector<CK_OBJECT_HANDLE> found;
    const auto& objects = m.slots[session->slot].objects;
    for (std::size_t index = 0; index < objects.size(); ++index) {
        const TokenObject& object = objects[index];
        if (!visible(m, *session, object)) continue;
        // Each template entry must match in type, length and bytes; an empty template matches
        // every visible object.
        const bool matches = std::all_of(pattern, pattern + count, [&](const CK_ATTRIBUTE& wanted) {
            const auto it = object.attributes.find(wanted.type);
            return it != object.attributes.end() && it->second.size() == wanted.ulValueLen &&
                   (wanted.ulValueLen == 0 || std::memcmp(it->second.data(), wanted.pValue, wanted.ulValueLen) == 0);
        });
        // Results are fixed at init time, so logging in later does not add private objects to this
        // search.
        if (matches) found.push_back(session->slot * objectsPerSlot + index + 1);
    }
    session->found = std::move(found);
    session->foundNext = 0;
    return CKR_OK;
}

CK_RV findObjects(CK_SESSION_HANDLE handle, CK_OBJECT_HANDLE_PTR out, CK_ULONG max, CK_ULONG_PTR count) {
    Module& m = module();
    const std::lock_guard guard(m.lock);
    Session* session = nullptr;
    if (const CK_RV rv = sessionOf(m, handle, session); rv != CKR_OK) return rv;
    // Each call hands out up to max further handles from where the last call stopped; *count 0
    // means the search is exhausted.
    if (!session->found) return CKR_OPERATION_NOT_INITIALIZED;
    if (count == nullptr || (out == nullptr && max != 0)) return CKR_ARGUMENTS_BAD;
    CK_ULONG n = 0;
    while (n < max && session->foundNext < session->found->size()) out[n++] = (*session->found)[session->foundNext++];
    *count = n;
    return CKR_OK;
}

CK_RV findObjectsFinal(CK_SESSION_HANDLE handle) {
    Module& m = module();
    const std::lock_guard guard(m.lock);
    Session* session = nullptr;
    if (const CK_RV rv = sessionOf(m, handle, session); rv != CKR_OK) return rv;
    if (!session->found) return CKR_OPERATION_NOT_INITIALIZED;
    session->found.reset();
    return CKR_OK;
}

// ---- signing ----

CK_RV signInit(CK_SESSION_HANDLE handle, CK_MECHANISM_PTR mechanism, CK_OBJECT_HANDLE keyHandle) {
    Module& m = module();
    const std::lock_guard guard(m.lock);
    Session* session = nullptr;
    if (const CK_RV rv = sessionOf(m, handle, session); rv != CKR_OK) return rv;
    // Only one sign operation can run per session at a time.
    if (session->sign) return CKR_OPERATION_ACTIVE;
    if (mechanism == nullptr) return CKR_ARGUMENTS_BAD;
    const auto mechanisms = m.slots[session->slot].mechanisms();
    if (std::find(mechanisms.begin(), mechanisms.end(), mechanism->mechanism) == mechanisms.end())
        return CKR_MECHANISM_INVALID;
    // The mechanism is checked before the login, so an unknown mechanism gives
    // CKR_MECHANISM_INVALID even when logged out.
    if (!m.loggedIn[session->slot]) return CKR_USER_NOT_LOGGED_IN;
    const TokenObject* key = objectOf(m, *session, keyHandle);
    if (key == nullptr || key->objectClass != CKO_PRIVATE_KEY) return CKR_KEY_HANDLE_INVALID;
    // The key's keyBits must equal the size the mechanism needs; a 512-bit mechanism with a
    // 256-bit key is refused.
    if (key->keyBits != mechanismBits(mechanism->mechanism)) return CKR_KEY_TYPE_INCONSISTENT;
    SignOperation operation;
    operation.mechanism = mechanism->mechanism;
    operation.key = key;
    if (const int nid = mechanismDigest(mechanism->mechanism); nid != 0) {
        operation.digest.emplace(nid);
        // If the new digest tests false, the operation is not stored and the session stays free
        // for another C_SignInit.
        if (!*operation.digest) return CKR_DEVICE_ERROR;
    }
    session->sign = std::move(operation);
    return CKR_OK;
}

// The signature of the operation's data; ends the operation unless only the
// length was asked or the buffer is short.
CK_RV finishSign(const Module& m, Session& session, CK_BYTE_PTR signature, CK_ULONG_PTR length) {
    SignOperation& operation = *session.sign;
    // The signature length in bytes is keyBits/4: 64 for 256-bit keys and 128 for 512-bit keys.
    // The digest must be half that, 32 or 64 bytes.
    const std::size_t size = static_cast<std::size_t>(operation.key->keyBits / 4);
    if (length == nullptr) {
        session.sign.reset();
        return CKR_ARGUMENTS_BAD;
    }
    // A length query or a short buffer keeps the operation alive and reports the needed size.
    if (signature == nullptr || *length < size) {
        *length = size;
        return signature == nullptr ? CKR_OK : CKR_BUFFER_TOO_SMALL;
    }
    // Hashing mechanisms finish their running digest; raw mechanisms use the collected bytes as
    // the digest.
    std::string digest = operation.digest ? operation.digest->finish() : operation.collected;
    const auto keyFile = operation.key->keyFile;
    session.sign.reset();
    if (digest.size() != size / 2) return operation.digest ? CKR_DEVICE_ERROR : CKR_DATA_LEN_RANGE;
    const std::string raw = signDigest(keyFile, digest);
    // signDigest must return exactly size bytes; anything else is a device error.
    if (raw.size() != size) return CKR_DEVICE_ERROR;
    // signatureMade is called only after a signature of the right size was produced.
    m.slots[session.slot].signatureMade();
    return copyOut(raw, signature, length);
}

CK_RV sign(CK_SESSION_HANDLE handle, CK_BYTE_PTR data, CK_ULONG dataLength, CK_BYTE_PTR signature,
           CK_ULONG_PTR length) {
    Module& m = module();
    const std::lock_guard guard(m.lock);
    Session* session = nullptr;
    if (const CK_RV rv = sessionOf(m, handle, session); rv != CKR_OK) return rv;
    if (!session->sign) return CKR_OPERATION_NOT_INITIALIZED;
    // After C_SignUpdate, the single-part C_Sign is refused, and only C_SignFinal can end the
    // operation.
    if (session->sign->updated) return CKR_OPERATION_ACTIVE;
    if (data == nullptr && dataLength != 0) {
        session->sign.reset();
        return CKR_ARGUMENTS_BAD;
    }
    // Asked for the length only, the data is not taken yet.
    if (signature != nullptr) {
        // The data goes in only when a buffer is given; a length query leaves the operation
        // untouched, so the later call can supply the data.
        if (session->sign->digest)
            session->sign->digest->update(data, dataLength);
        else
            session->sign->collected.assign(reinterpret_cast<const char*>(data), dataLength);
        const CK_RV rv = finishSign(m, *session, signature, length);
        // On a short buffer, finishSign kept the operation, but the data is already inside it. The
        // operation is rebuilt empty with the same mechanism and key so the caller's retry can
        // pass the data again without it being hashed twice.
        if (rv == CKR_BUFFER_TOO_SMALL) {  // a second call gives the data again
            const auto mechanism = session->sign->mechanism;
            const auto* key = session->sign->key;
            session->sign.reset();
            SignOperation again;
            again.mechanism = mechanism;
            again.key = key;
            if (const int nid = mechanismDigest(mechanism); nid != 0) again.digest.emplace(nid);
            session->sign = std::move(again);
        }
        return rv;
    }
    return finishSign(m, *session, signature, length);
}

CK_RV signUpdate(CK_SESSION_HANDLE handle, CK_BYTE_PTR chunk, CK_ULONG chunkLength) {
    Module& m = module();
    const std::lock_guard guard(m.lock);
    Session* session = nullptr;
    if (const CK_RV rv = sessionOf(m, handle, session); rv != CKR_OK) return rv;
    if (!session->sign) return CKR_OPERATION_NOT_INITIALIZED;
    if (chunk == nullptr && chunkLength != 0) {
        session->sign.reset();
        return CKR_ARGUMENTS_BAD;
    }
    // Marks the operation as multi-part, so a later C_Sign is refused.
    session->sign->updated = true;
    if (session->sign->digest)
        session->sign->digest->update(chunk, chunkLength);
    else
        session->sign->collected.append(reinterpret_cast<const char*>(chunk), chunkLength);
    return CKR_OK;
}

CK_RV signFinal(CK_SESSION_HANDLE handle, CK_BYTE_PTR signature, CK_ULONG_PTR length) {
    Module& m = module();
    const std::lock_guard guard(m.lock);
    Session* session = nullptr;
    if (const CK_RV rv = sessionOf(m, handle, session); rv != CKR_OK) return rv;
    if (!session->sign) return CKR_OPERATION_NOT_INITIALIZED;
    // A length query or a short buffer keeps the data already gathered, so C_SignFinal can be
    // retried without new updates.
    return finishSign(m, *session, signature, length);
}

// Everything else a read-only signing token does not do.
template <class... Args>
CK_RV notSupported(Args...) {
    // Accepts any argument list, so one template fills every unsupported entry of the function
    // list.
    return CKR_FUNCTION_NOT_SUPPORTED;
}

CK_RV getFunctionList(CK_FUNCTION_LIST_PTR_PTR list);

// The entries follow the field order of CK_FUNCTION_LIST; an entry in the wrong position would be
// called for another function.
CK_FUNCTION_LIST functionList = {
    {CRYPTOKI_VERSION_MAJOR, CRYPTOKI_VERSION_MINOR},
    initialize,
    finalize,
    getInfo,
    getFunctionList,
    getSlotList,
    getSlotInfo,
    getTokenInfo,
    getMechanismList,
    getMechanismInfo,
    notSupported,  // C_InitToken
    notSupported,  // C_InitPIN
    notSupported,  // C_SetPIN
    openSession,
    closeSession,
    closeAllSessions,
    getSessionInfo,
    notSupported,  // C_GetOperationState
    notSupported,  // C_SetOperationState
    login,
    logout,
    notSupported,  // C_CreateObject
    notSupported,  // C_CopyObject
    notSupported,  // C_DestroyObject
    notSupported,  // C_GetObjectSize
    getAttributeValue,
    notSupported,  // C_SetAttributeValue
    findObjectsInit,
    findObjects,
    findObjectsFinal,
    notSupported,  // C_EncryptInit
    notSupported,  // C_Encrypt
    notSupported,  // C_EncryptUpdate
    notSupported,  // C_EncryptFinal
    notSupported,  // C_DecryptInit
    notSupported,  // C_Decrypt
    notSupported,  // C_DecryptUpdate
    notSupported,  // C_DecryptFinal
    notSupported,  // C_DigestInit
    notSupported,  // C_Digest
    notSupported,  // C_DigestUpdate
    notSupported,  // C_DigestKey
    notSupported,  // C_DigestFinal
    signInit,
    sign,
    signUpdate,
    signFinal,
    notSupported,  // C_SignRecoverInit
    notSupported,  // C_SignRecover
    notSupported,  // C_VerifyInit
    notSupported,  // C_Verify
    notSupported,  // C_VerifyUpdate
    notSupported,  // C_VerifyFinal
    notSupported,  // C_VerifyRecoverInit
    notSupported,  // C_VerifyRecover
    notSupported,  // C_DigestEncryptUpdate
    notSupported,  // C_DecryptDigestUpdate
    notSupported,  // C_SignEncryptUpdate
    notSupported,  // C_DecryptVerifyUpdate
    notSupported,  // C_GenerateKey
    notSupported,  // C_GenerateKeyPair
    notSupported,  // C_WrapKey
    notSupported,  // C_UnwrapKey
    notSupported,  // C_DeriveKey
    notSupported,  // C_SeedRandom
    notSupported,  // C_GenerateRandom
    notSupported,  // C_GetFunctionStatus
    notSupported,  // C_CancelFunction
    notSupported,  // C_WaitForSlotEvent
};

// The table has static storage, so the returned pointer stays valid for as long as the library is
// loaded.
CK_RV getFunctionList(CK_FUNCTION_LIST_PTR_PTR list) {
    if (list == nullptr) return CKR_ARGUMENTS_BAD;
    *list = &functionList;
    return CKR_OK;
}

}  // namespace
}  // namespace zv::testtoken

// This file's only exported symbol; every other entry point is reached through the returned table.
extern "C" __attribute__((visibility("default"))) CK_RV C_GetFunctionList(CK_FUNCTION_LIST_PTR_PTR list) {
    return zv::testtoken::getFunctionList(list);
}
