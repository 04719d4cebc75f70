#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace zv::pki {
struct TokenSigningCertificate;
}

namespace zv::wizard {

class MessageSink;

// "Выбрать из контейнера". A key container here is a file: a key file of
// the store (PEM PKCS#8, named by a certificate's key link in the user's
// "My" store) or a PKCS #12 file.
//  - PKCS #12, opened with the PIN as its password: its certificate and key
//    go into "My" as the store tool imports them (the key copied to the
//    store's key folder, protected by the PIN when one is given, and linked
//    to the certificate), so the engine can sign with it.
//  - a key file: the certificate of "My" whose key link names it.
//  - a certificate on a token (its key stays there): it goes into "My" with
//    the pkcs11: link of its key, as 'zvpdfstore import --token' does.
// The answer is the certificate's DER; on failure the message
//   217 "Не удалось открыть контейнер."             file or password
//   218 "Не удалось получить ключ из контейнера."   no key in it
//   219 "Выбранный контейнер не содержит сертификатов."
// is shown and the answer is empty.
class ContainerChoice {
public:
    explicit ContainerChoice(MessageSink& messages) : messages_(messages) {}

    std::optional<std::vector<std::uint8_t>> open(const std::filesystem::path& file, std::u16string_view pin);
    // 217 when the token is gone or the store cannot take it.
    std::optional<std::vector<std::uint8_t>> openOnToken(const pki::TokenSigningCertificate& chosen);

private:
    std::optional<std::vector<std::uint8_t>> openPkcs12(const std::filesystem::path& file, std::u16string_view pin);
    std::optional<std::vector<std::uint8_t>> openKeyFile(const std::filesystem::path& file);
    std::nullopt_t fail(const char16_t* text);

    MessageSink& messages_;
};

}  // namespace zv::wizard
