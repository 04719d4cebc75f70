/*
 * Finds and loads PKCS #11 modules for token keys and keeps one shared module object per path or
 * per p11-kit entry in a process-wide registry under one mutex. forUri picks the module named by
 * the link's path, else the one in ZVPDF_PKCS11_MODULE, else p11-kit's configured modules filtered
 * by name; all skips that filter. Modules given by path are opened with dlopen and initialised
 * here, while configured ones are initialised and finalised by p11-kit.
 */
#include "pki/tokens/Pkcs11Module.h"

#include <dlfcn.h>
#include <p11-kit/p11-kit.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "pki/keys/KeyError.h"
#include "pki/tokens/TokenKeyCache.h"
#include "pki/tokens/TokenUri.h"

namespace zv::pki {
namespace {

using ModulePtr = std::shared_ptr<Pkcs11Module>;

// p11-kit's configured modules, loaded together and released together.
struct ConfiguredModules {
    // The null-terminated array p11-kit returned; the module objects below point into it.
    CK_FUNCTION_LIST** lists = nullptr;
    std::vector<ModulePtr> modules;
    ~ConfiguredModules() {
        // The registry's module objects go before p11-kit finalises and releases the lists they
        // point into.
        modules.clear();
        if (lists != nullptr) p11_kit_modules_finalize_and_release(lists);
    }
};

struct Registry {
    std::mutex mutex;
    std::map<std::string, ModulePtr> byPath;
    std::unique_ptr<ConfiguredModules> configured;
};

// Never destroyed by itself: finishModules empties it at exit, before the
// statics of the modules are gone (it is registered anew after each module's
// C_Initialize, and exit runs its handlers last registered first; a second
// run finds nothing left). A module whose key is still held elsewhere is
// finalised when that lets go.
Registry& registry() {
    static Registry* const instance = std::make_unique<Registry>().release();
    return *instance;
}

void finishModules() {
    dropTokenKeys();
    Registry& r = registry();
    std::map<std::string, ModulePtr> byPath;
    // Swapped out under the lock and destroyed after it, so C_Finalize and dlclose run without the
    // mutex held and the registry is left empty.
    std::unique_ptr<ConfiguredModules> configured;
    {
        const std::lock_guard lock(r.mutex);
        byPath.swap(r.byPath);
        configured.swap(r.configured);
    }
    // Each module finalised once and unloaded as these go.
}

void finishAtExit() { std::atexit(finishModules); }

ModulePtr loadPath(Registry& r, const std::string& path) {
    // Cached by the exact path text. Two spellings of one file give two entries: dlopen returns
    // the same library with its count raised, the second C_Initialize answers
    // CKR_CRYPTOKI_ALREADY_INITIALIZED, and only the first entry finalises.
    if (auto it = r.byPath.find(path); it != r.byPath.end()) return it->second;
    // RTLD_NOW resolves every symbol at once, so a module with missing symbols fails here;
    // RTLD_LOCAL keeps its symbols out of lookups by other libraries.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        throw KeyError(KeyFailure::TokenModuleMissing,
                       "the PKCS #11 module " + path + " cannot be loaded: " + (why != nullptr ? why : "unknown"));
    }
    auto getList = reinterpret_cast<CK_C_GetFunctionList>(dlsym(library, "C_GetFunctionList"));
    CK_FUNCTION_LIST* functions = nullptr;
    // Each failure after dlopen closes the library again, so a refused module leaves nothing
    // loaded and no registry entry.
    if (getList == nullptr || getList(&functions) != CKR_OK || functions == nullptr) {
        dlclose(library);
        throw KeyError(KeyFailure::TokenModuleMissing, path + " is not a PKCS #11 module");
    }
    CK_C_INITIALIZE_ARGS args{};
    // No lock callbacks are passed; the flag lets the module use the system's own locking.
    args.flags = CKF_OS_LOCKING_OK;
    const CK_RV rv = functions->C_Initialize(&args);
    if (rv != CKR_OK && rv != CKR_CRYPTOKI_ALREADY_INITIALIZED) {
        dlclose(library);
        throw KeyError(KeyFailure::TokenModuleMissing,
                       "the PKCS #11 module " + path + " does not start: " + ckrName(rv));
    }
    // Someone else in the process initialised it: they finalise it too.
    auto module = std::make_shared<Pkcs11Module>(functions, path, path, library, rv == CKR_OK);
    r.byPath.emplace(path, module);
    finishAtExit();
    return module;
}

const std::vector<ModulePtr>& loadConfigured(Registry& r) {
    if (!r.configured) {
        r.configured = std::make_unique<ConfiguredModules>();
        // Flags 0 take p11-kit's defaults. When loading fails the array is null and the loop adds
        // nothing, yet configured stays set, so later calls get an empty list without another try.
        r.configured->lists = p11_kit_modules_load_and_initialize(0);
        for (CK_FUNCTION_LIST** list = r.configured->lists; list != nullptr && *list != nullptr; ++list) {
            char* name = p11_kit_module_get_name(*list);
            char* file = p11_kit_module_get_filename(*list);
            r.configured->modules.push_back(std::make_shared<Pkcs11Module>(
                *list, name != nullptr ? name : "", file != nullptr ? file : "", nullptr, false));
            // p11-kit's malloc'd strings are copied into the module object and then freed; a null
            // one becomes empty.
            std::free(name);
            std::free(file);
        }
        finishAtExit();
    }
    return r.configured->modules;
}

// Absolute, as a key link keeps it.
std::string environmentModule() {
    const char* path = std::getenv("ZVPDF_PKCS11_MODULE");
    if (path == nullptr || *path == '\0') return "";
    std::error_code error;
    // The error_code overload does not throw; when absolute fails, the text is used as given.
    const auto absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

}  // namespace

Pkcs11Module::Pkcs11Module(CK_FUNCTION_LIST* functions, std::string name, std::string path, void* library,
                           bool finalize)
    : functions_(functions), name_(std::move(name)), path_(std::move(path)), library_(library), finalize_(finalize) {}

Pkcs11Module::~Pkcs11Module() {
    // C_Finalize comes before dlclose because the function list lives in the library.
    if (finalize_) functions_->C_Finalize(nullptr);
    if (library_ != nullptr) dlclose(library_);
}

std::vector<ModulePtr> Pkcs11Module::forUri(const TokenUri& uri) {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    // A path in the link wins over the variable, and the variable wins over p11-kit's list.
    if (!uri.modulePath.empty()) return {loadPath(r, uri.modulePath)};
    if (const std::string path = environmentModule(); !path.empty()) return {loadPath(r, path)};
    std::vector<ModulePtr> modules;
    for (const ModulePtr& module : loadConfigured(r))
        if (uri.moduleName.empty() || module->name() == uri.moduleName) modules.push_back(module);
    if (modules.empty())
        throw KeyError(KeyFailure::TokenModuleMissing,
                       uri.moduleName.empty()
                           ? "no PKCS #11 module is configured (p11-kit) or given (ZVPDF_PKCS11_MODULE)"
                           : "the PKCS #11 module \"" + uri.moduleName + "\" is not configured");
    return modules;
}

std::vector<ModulePtr> Pkcs11Module::all() {
    Registry& r = registry();
    const std::lock_guard lock(r.mutex);
    if (const std::string path = environmentModule(); !path.empty()) return {loadPath(r, path)};
    return loadConfigured(r);
}

std::string ckrName(CK_RV rv) {
    switch (rv) {
#define ZV_CKR(name) \
    case name:       \
        return #name;
        ZV_CKR(CKR_OK)
        ZV_CKR(CKR_GENERAL_ERROR)
        ZV_CKR(CKR_FUNCTION_FAILED)
        ZV_CKR(CKR_ARGUMENTS_BAD)
        ZV_CKR(CKR_DEVICE_ERROR)
        ZV_CKR(CKR_DEVICE_MEMORY)
        ZV_CKR(CKR_DEVICE_REMOVED)
        ZV_CKR(CKR_TOKEN_NOT_PRESENT)
        ZV_CKR(CKR_TOKEN_NOT_RECOGNIZED)
        ZV_CKR(CKR_SESSION_HANDLE_INVALID)
        ZV_CKR(CKR_SESSION_CLOSED)
        ZV_CKR(CKR_PIN_INCORRECT)
        ZV_CKR(CKR_PIN_LOCKED)
        ZV_CKR(CKR_PIN_EXPIRED)
        ZV_CKR(CKR_PIN_LEN_RANGE)
        ZV_CKR(CKR_USER_NOT_LOGGED_IN)
        ZV_CKR(CKR_MECHANISM_INVALID)
        ZV_CKR(CKR_KEY_HANDLE_INVALID)
        ZV_CKR(CKR_KEY_TYPE_INCONSISTENT)
        ZV_CKR(CKR_KEY_FUNCTION_NOT_PERMITTED)
        ZV_CKR(CKR_DATA_LEN_RANGE)
        ZV_CKR(CKR_OPERATION_ACTIVE)
        ZV_CKR(CKR_OPERATION_NOT_INITIALIZED)
        ZV_CKR(CKR_FUNCTION_NOT_SUPPORTED)
        ZV_CKR(CKR_CRYPTOKI_NOT_INITIALIZED)
        ZV_CKR(CKR_FUNCTION_CANCELED)
#undef ZV_CKR
        default:
            break;
    }
    char text[32];
    // Codes without a name show in hex, e.g. 0x80000001 gives "CKR 0x80000001"; 32 bytes hold the
    // prefix and 16 hex digits.
    std::snprintf(text, sizeof text, "CKR 0x%lx", static_cast<unsigned long>(rv));
    return text;
}

// PKCS #11 fixed-width fields are padded, not terminated: a 32-byte label holding "Token A" and 25
// blanks gives "Token A".
std::string paddedText(const unsigned char* field, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(field), size);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    return text;
}

}  // namespace zv::pki
