#pragma once

// Wiping of secrets (PINs, plain key bytes) before their memory is released.

#include <openssl/crypto.h>

namespace zv::pki {

template <class Container>
void cleanse(Container& secret) {
    if (!secret.empty()) OPENSSL_cleanse(secret.data(), secret.size() * sizeof(typename Container::value_type));
}

// Wipes a secret held in a local variable when the scope ends, however it
// ends. The variable is wiped in place, never moved: a moved small string
// would leave its characters behind.
template <class Container>
class WipeOnExit {
public:
    explicit WipeOnExit(Container& secret) : secret_(secret) {}
    ~WipeOnExit() { cleanse(secret_); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    Container& secret_;
};

}  // namespace zv::pki
