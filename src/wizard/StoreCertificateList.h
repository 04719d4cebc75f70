#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pki/certificates/Certificate.h"
#include "pki/tokens/TokenCertificates.h"

namespace zv::wizard {

// The rows of a certificate choice, apart from its window: "Кому выдан",
// "Кем выдан", "Действителен по", and for certificates on tokens "Токен",
// in the order given.
class StoreCertificateList {
public:
    struct Row {
        std::u16string subject;
        std::u16string issuer;
        std::u16string validTo;  // local date, dd.MM.yyyy
        std::u16string token;    // the token's label; empty for the store's
    };

    // The user's store.
    explicit StoreCertificateList(std::vector<pki::Certificate> certificates);
    // The certificates of the tokens present.
    explicit StoreCertificateList(std::vector<pki::TokenSigningCertificate> onTokens);

    const std::vector<Row>& rows() const { return rows_; }
    bool onTokens() const { return !tokens_.empty(); }
    // -1: none.
    void select(int row);
    int selected() const { return selected_; }
    // OK and "Просмотр сертификата..." need a chosen row.
    bool hasSelection() const { return selected_ >= 0; }
    const pki::Certificate* selectedCertificate() const;
    // The chosen certificate's token and id; null for the store's.
    const pki::TokenSigningCertificate* selectedOnToken() const;

private:
    void addRows();

    std::vector<pki::Certificate> certificates_;
    std::vector<pki::TokenSigningCertificate> tokens_;  // beside certificates_, row by row
    std::vector<Row> rows_;
    int selected_ = -1;
};

}  // namespace zv::wizard
