#include "wizard/StoreCertificateList.h"

#include <QDateTime>
#include <utility>

namespace zv::wizard {
namespace {

std::u16string localDate(const Zarvena::CDateTime& utc) {
    const QDateTime local = QDateTime::fromSecsSinceEpoch(utc.unixSeconds(), Qt::UTC).toLocalTime();
    return local.date().toString(QStringLiteral("dd.MM.yyyy")).toStdU16String();
}

}  // namespace

StoreCertificateList::StoreCertificateList(std::vector<pki::Certificate> certificates)
    : certificates_(std::move(certificates)) {
    rows_.reserve(certificates_.size());
    for (const pki::Certificate& certificate : certificates_)
        rows_.push_back({certificate.simpleDisplayName(pki::NameOf::Subject),
                         certificate.simpleDisplayName(pki::NameOf::Issuer), localDate(certificate.notAfter())});
    if (!rows_.empty()) selected_ = 0;
}

void StoreCertificateList::select(int row) { selected_ = row >= 0 && row < static_cast<int>(rows_.size()) ? row : -1; }

const pki::Certificate* StoreCertificateList::selectedCertificate() const {
    return hasSelection() ? &certificates_[static_cast<std::size_t>(selected_)] : nullptr;
}

}  // namespace zv::wizard
