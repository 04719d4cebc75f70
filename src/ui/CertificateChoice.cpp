/*
 * Holds the certificate dialog's state without widgets: the rows, a permutation of their indices
 * in display order, the sort column and direction, the selection as a display position, and the
 * option flags with the rules that tie them together. sort keeps the selection on the same entry
 * when the order changes. chosenIndex and accept turn the display selection back into a list
 * index, and accept also derives the CAdES type and the appearance from the flags.
 */
#include "ui/CertificateChoice.h"

#include <QCollator>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <array>
#include <numeric>

#include "contracts/CadesForm.h"

namespace zv::ui {

namespace {

// The signature's visible form: the statutory stamp, or the plain one.
constexpr std::int32_t kLawAppearance = 4;
// These values are reported as the result's appearanceType.
constexpr std::int32_t kPlainAppearance = 2;

// Any column outside the three named cases, including an out-of-range one, reads the subject.
const std::u16string& text(const dialogs::CertificateRow& row, int column) {
    switch (column) {
        case CertificateChoice::kIssuer:
            return row.issuer;
        case CertificateChoice::kValidFrom:
            return row.validFrom;
        case CertificateChoice::kValidTo:
            return row.validTo;
        default:
            return row.subject;
    }
}

// Each column's texts in the order they decide.
using Priority = std::array<int, CertificateChoice::kColumnCount>;
// The column must be in range, since it indexes the table directly; compareRows clamps it first.
// For example, sorting by kValidTo compares validTo, then subject, issuer and validFrom.
const Priority& priority(int column) {
    using C = CertificateChoice;
    static const std::array<Priority, C::kColumnCount> orders = {{
        {C::kSubject, C::kIssuer, C::kValidFrom, C::kValidTo},
        {C::kIssuer, C::kSubject, C::kValidFrom, C::kValidTo},
        {C::kValidFrom, C::kSubject, C::kIssuer, C::kValidTo},
        {C::kValidTo, C::kSubject, C::kIssuer, C::kValidFrom},
    }};
    return orders[static_cast<std::size_t>(column)];
}

// All four texts must match; the core treats rows that match in every text as one certificate.
bool equalTexts(const dialogs::CertificateRow& a, const dialogs::CertificateRow& b) {
    return a.subject == b.subject && a.issuer == b.issuer && a.validFrom == b.validFrom && a.validTo == b.validTo;
}

bool isSpace(char16_t c) { return QChar(c).isSpace(); }

}  // namespace

int compareRows(const dialogs::CertificateRow& a, const dialogs::CertificateRow& b, int column) {
    // An out-of-range column sorts by subject instead of indexing past the priority table.
    if (column < 0 || column >= CertificateChoice::kColumnCount) column = CertificateChoice::kSubject;
    // The collator is made once: building one loads the locale's rules.
    static const QCollator collator = [] {
        QCollator made{QLocale(QLocale::Russian, QLocale::Russia)};
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    // The first text that differs decides the result; rows equal in all four texts compare as 0.
    for (const int each : priority(column)) {
        const int order =
            collator.compare(QString::fromStdU16String(text(a, each)), QString::fromStdU16String(text(b, each)));
        if (order != 0) return order;
    }
    return 0;
}

CertificateChoice::CertificateChoice(const dialogs::CertificateChoiceRequest& request)
    : rows_(request.rows),
      order_(request.rows.size()),
      timestamp_(request.addTimestamp),
      proof_(request.addProofAttrs),
      law_(request.lawSignature),
      tsp_(request.currentTsp),
      logo_(request.logoPath),
      storeTsp_(request.storeCurrentTsp) {
    // This applies the rule that proof needs a time stamp: a request with addTimestamp false and
    // addProofAttrs true starts with proof off.
    setTimestamp(timestamp_);
    // order_ starts as 0, 1, 2, …, and the first sort is by subject, ascending.
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    sort();
}

void CertificateChoice::sortBy(int column) {
    if (column < 0 || column >= kColumnCount) return;
    // The column already shown ascending turns descending, and a second click turns it back to
    // ascending, because ascending_ is then false; any other column starts ascending.
    ascending_ = !(column == sortColumn_ && ascending_);
    sortColumn_ = column;
    sort();
}

// The selection follows its row to the row's new place.
void CertificateChoice::sort() {
    // The selection is kept as a list index before the permutation changes, because selected_ is a
    // display position.
    const std::optional<std::size_t> selectedEntry =
        selected_ ? std::optional<std::size_t>(order_[*selected_]) : std::nullopt;
    // stable_sort keeps rows that compare equal in their previous order. Descending order uses
    // order > 0 rather than reversing, so equal rows keep that order in both directions.
    std::stable_sort(order_.begin(), order_.end(), [this](std::size_t a, std::size_t b) {
        const int order = compareRows(rows_[a], rows_[b], sortColumn_);
        return ascending_ ? order < 0 : order > 0;
    });
    if (selectedEntry) {
        // The search always succeeds, since order_ is a permutation of every list index.
        const auto at = std::find(order_.begin(), order_.end(), *selectedEntry);
        selected_ = static_cast<std::size_t>(at - order_.begin());
    }
}

void CertificateChoice::select(std::optional<std::size_t> shownRow) {
    // A position at or past the number of rows clears the selection.
    selected_ = shownRow && *shownRow < order_.size() ? shownRow : std::nullopt;
}

std::optional<std::size_t> CertificateChoice::chosenIndex() const {
    if (!selected_) return std::nullopt;
    const auto& chosen = rows_[order_[*selected_]];
    // The selected row is itself in rows_, so the search always finds a match. If list rows 0 and
    // 3 hold the same texts, selecting either gives index 0.
    const auto first =
        std::find_if(rows_.begin(), rows_.end(), [&](const auto& row) { return equalTexts(row, chosen); });
    return static_cast<std::size_t>(first - rows_.begin());
}

void CertificateChoice::setTimestamp(bool on) {
    timestamp_ = on;
    // Unchecking the time stamp also clears proof, so proof is never left on without a time stamp.
    if (!on) proof_ = false;
}

void CertificateChoice::setProof(bool on) {
    // While the time stamp is off, the request is ignored and proof stays false.
    if (timestamp_) proof_ = on;
}

bool CertificateChoice::takeChosenTsp(std::u16string address) {
    while (!address.empty() && isSpace(address.back())) address.pop_back();
    if (address.empty()) return false;
    tsp_ = std::move(address);
    // The store callback, when one was given, receives the already trimmed address after tsp_ has
    // changed.
    if (storeTsp_) storeTsp_(tsp_);
    return true;
}

std::optional<dialogs::CertificateChoiceResult> CertificateChoice::accept() const {
    const auto index = chosenIndex();
    if (!index) return std::nullopt;
    dialogs::CertificateChoiceResult result;
    result.chosenIndex = static_cast<std::int32_t>(*index);
    result.addTimestamp = timestamp_;
    result.addProofAttrs = proof_;
    result.lawSignature = law_;
    // No time stamp gives CAdES-BES, a time stamp with proof gives X Long Type 1, and a time stamp
    // alone gives CAdES-T.
    result.cadesType = !timestamp_ ? core::CadesBes : proof_ ? core::CadesXLongType1 : core::CadesT;
    result.appearanceType = law_ ? kLawAppearance : kPlainAppearance;
    result.tspAddress = tsp_;
    result.logoPath = logo_;
    return result;
}

}  // namespace zv::ui
