#include "core/UserTrust.h"

#include <string_view>
#include <vector>

#include "pki/PkiError.h"
#include "pki/certificates/CertStore.h"
#include "pki/chain/X509Ref.h"
#include "zvlib/WinError.h"

namespace zv::core {
namespace {

std::vector<pki::Certificate> storeCertificates(std::string_view name) {
    pki::CertStore store;
    try {
        store = pki::CertStore::openSystem(name, pki::StoreAccess::ExistingReadOnly);
    } catch (const pki::PkiError& e) {
        if (e.code() == Zarvena::win::ERROR_FILE_NOT_FOUND || e.code() == Zarvena::win::ERROR_PATH_NOT_FOUND) return {};
        throw;
    }
    return store.certificates();
}

}  // namespace

UserTrust UserTrust::load() {
    UserTrust trust;
    std::vector<pki::X509Ref> roots;
    std::vector<pki::X509Ref> intermediates;
    for (const pki::Certificate& cert : storeCertificates("Root")) {
        trust.tsp_.roots.push_back(cert.encoding());
        roots.push_back(pki::X509Ref::fromDer(cert.encoding()));
    }
    for (const pki::Certificate& cert : storeCertificates("CA")) {
        trust.tsp_.intermediates.push_back(cert.encoding());
        intermediates.push_back(pki::X509Ref::fromDer(cert.encoding()));
    }
    trust.chains_ = std::make_unique<pki::ChainEngine>(std::move(roots), std::move(intermediates));
    return trust;
}

}  // namespace zv::core
