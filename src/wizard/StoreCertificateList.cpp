/*
 * Builds the rows of a certificate choice from either plain certificates or certificates found on
 * tokens, and tracks the chosen row. Both constructors fill certificates_ first and then call
 * addRows. As a result, rows_ has one row per certificate in the same order, and tokens_ is either
 * empty or parallel to certificates_. The selected accessors index both vectors by the chosen row.
 */
#include "wizard/StoreCertificateList.h"

#include <QDateTime>
#include <utility>

#include "zvlib/TextCodec.h"

namespace zv::wizard {
namespace {

// Converts the UTC expiry to the local time zone before taking the date, so an expiry late in a
// UTC day can show the next day's date locally.
std::u16string localDate(const Zarvena::CDateTime& utc) {
    const QDateTime local = QDateTime::fromSecsSinceEpoch(utc.unixSeconds(), Qt::UTC).toLocalTime();
    return local.date().toString(QStringLiteral("dd.MM.yyyy")).toStdU16String();
}

}  // namespace

StoreCertificateList::StoreCertificateList(std::vector<pki::Certificate> certificates)
    : certificates_(std::move(certificates)) {
    addRows();
}

StoreCertificateList::StoreCertificateList(std::vector<pki::TokenSigningCertificate> onTokens)
    : tokens_(std::move(onTokens)) {
    certificates_.reserve(tokens_.size());
    for (const pki::TokenSigningCertificate& onToken : tokens_) certificates_.push_back(onToken.certificate);
    addRows();
}

void StoreCertificateList::addRows() {
    rows_.reserve(certificates_.size());
    for (std::size_t i = 0; i < certificates_.size(); ++i) {
        const pki::Certificate& certificate = certificates_[i];
        rows_.push_back({certificate.simpleDisplayName(pki::NameOf::Subject),
                         certificate.simpleDisplayName(pki::NameOf::Issuer), localDate(certificate.notAfter()),
                         i < tokens_.size() ? Zarvena::text::utf8ToUtf16(tokens_[i].tokenLabel) : std::u16string()});
    }
    // A non-empty list starts with its first row chosen, so OK can be enabled at once.
    if (!rows_.empty()) selected_ = 0;
}

// Any row outside 0 to rows-1, negative values included, clears the choice to -1 rather than being
// clamped.
void StoreCertificateList::select(int row) { selected_ = row >= 0 && row < static_cast<int>(rows_.size()) ? row : -1; }

const pki::Certificate* StoreCertificateList::selectedCertificate() const {
    return hasSelection() ? &certificates_[static_cast<std::size_t>(selected_)] : nullptr;
}

const pki::TokenSigningCertificate* StoreCertificateList::selectedOnToken() const {
    return hasSelection() && onTokens() ? &tokens_[static_cast<std::size_t>(selected_)] : nullptr;
}

}  // namespace zv::wizard
