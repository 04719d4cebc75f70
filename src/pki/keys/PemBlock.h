#pragma once

// One PEM block as PEM_read_bio hands it out. Internal. The body is wiped
// when released, because it may be a plain private key.

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/pem.h>

#include <cstdint>
#include <cstring>
#include <span>

namespace zv::pki {

struct PemBlock {
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long length = 0;

    PemBlock() = default;
    ~PemBlock() {
        OPENSSL_free(name);
        OPENSSL_free(header);
        if (data != nullptr) OPENSSL_clear_free(data, static_cast<std::size_t>(length));
    }
    PemBlock(const PemBlock&) = delete;
    PemBlock& operator=(const PemBlock&) = delete;

    // Reads the next block of bio; false at the end or on damaged PEM.
    bool read(BIO* bio) { return PEM_read_bio(bio, &name, &header, &data, &length) == 1; }
    bool is(const char* wanted) const { return std::strcmp(name, wanted) == 0; }
    std::span<const std::uint8_t> body() const { return {data, static_cast<std::size_t>(length)}; }
};

}  // namespace zv::pki
