#pragma once

#include <openssl/types.h>

#include <string>

namespace zv::host {

// The simple display name of the certificate's subject: the first CN, else
// OU, else O, else e-mail address of the subject name; else an e-mail
// address of the subject's alternative name; else the value of the name's
// first attribute; else "". The same rule as the certificate lists of the
// signature handler, so the host shows the signer as the handler does.
// Reads the names only, never the public key: certificates of any key
// algorithm decode with libcrypto alone.
std::u16string subjectDisplayName(const X509* certificate);

}  // namespace zv::host
