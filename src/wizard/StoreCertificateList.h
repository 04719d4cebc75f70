#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pki/certificates/Certificate.h"

namespace zv::wizard {

// The rows of the store's certificate choice, apart from its window:
// "Кому выдан", "Кем выдан", "Действителен по", in the store's order.
class StoreCertificateList {
public:
    struct Row {
        std::u16string subject;
        std::u16string issuer;
        std::u16string validTo;  // local date, dd.MM.yyyy
    };

    explicit StoreCertificateList(std::vector<pki::Certificate> certificates);

    const std::vector<Row>& rows() const { return rows_; }
    // -1: none.
    void select(int row);
    int selected() const { return selected_; }
    // OK and "Просмотр сертификата..." need a chosen row.
    bool hasSelection() const { return selected_ >= 0; }
    const pki::Certificate* selectedCertificate() const;

private:
    std::vector<pki::Certificate> certificates_;
    std::vector<Row> rows_;
    int selected_ = -1;
};

}  // namespace zv::wizard
