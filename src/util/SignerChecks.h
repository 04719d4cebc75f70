#pragma once

#include <cstdint>
#include <ctime>
#include <ostream>

#include "pki/certificates/Certificate.h"

namespace zv::util {

// Checks of the signer's certificate that the console makes before a
// signing run, so that a run that cannot succeed touches no document.

// Refuses a certificate that is not valid at `now` (expired, or not yet
// valid): prints a message naming its validity period on `err` and raises
// BatchError(CERT_E_EXPIRED).
void requireValidNow(const pki::Certificate& certificate, std::time_t now, std::ostream& err);

// Whether the private key the user's store links to this certificate is
// protected by a PIN. False whenever that cannot be told (the certificate is
// not in the store, has no key, the key file cannot be read): the signing
// run then reports the failure its own way.
bool keyNeedsPin(const pki::Certificate& certificate);

}  // namespace zv::util
