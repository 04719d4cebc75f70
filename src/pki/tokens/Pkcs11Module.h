#pragma once

// PKCS #11 modules, loaded once per process and finalised at its end.

#include <p11-kit/pkcs11.h>

#include <memory>
#include <string>
#include <vector>

namespace zv::pki {

struct TokenUri;

class Pkcs11Module {
public:
    // The modules to look for a link's token in: its module-path; else the
    // module in ZVPDF_PKCS11_MODULE; else the modules of p11-kit's
    // configuration (only the one called module-name when the link names
    // one). Throws KeyError(TokenModuleMissing) when none loads.
    static std::vector<std::shared_ptr<Pkcs11Module>> forUri(const TokenUri& uri);
    // Every module of the environment (ZVPDF_PKCS11_MODULE or p11-kit's), for
    // listings; none is no error.
    static std::vector<std::shared_ptr<Pkcs11Module>> all();

    Pkcs11Module(CK_FUNCTION_LIST* functions, std::string name, std::string path, void* library, bool finalize);
    ~Pkcs11Module();
    Pkcs11Module(const Pkcs11Module&) = delete;
    Pkcs11Module& operator=(const Pkcs11Module&) = delete;

    CK_FUNCTION_LIST* operator->() const { return functions_; }
    const std::string& name() const { return name_; }
    const std::string& path() const { return path_; }

private:
    CK_FUNCTION_LIST* functions_;
    std::string name_;
    std::string path_;
    void* library_;  // dlopen handle of a module loaded by path; null for p11-kit's
    bool finalize_;
};

// "CKR_PIN_INCORRECT" and the like, for messages.
std::string ckrName(CK_RV rv);

// Text fields of PKCS #11 structures: blank-padded, not terminated.
std::string paddedText(const unsigned char* field, std::size_t size);

}  // namespace zv::pki
