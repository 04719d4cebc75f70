#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zv::wizard {

// What the certificate rows of pages 4 and 8 show for a DER certificate:
// "Нет данных" and an empty validity box without one (or for bytes that
// are not a certificate, and then the viewer button is disabled).
struct CertificateDisplay {
    std::u16string subject;
    std::u16string issuer;
    std::u16string validity;
    bool canShow = false;
};

CertificateDisplay describeForPage(const std::vector<std::uint8_t>& der);

}  // namespace zv::wizard
