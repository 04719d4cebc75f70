#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "contracts/CoreDialogs.h"

namespace zv::ui {

// The certificate selection dialog's logic: the rows in their shown order,
// the option boxes with the rules tying them together, and the result. The
// widget only mirrors this state and hands it the user's actions.
class CertificateChoice {
public:
    enum Column { kSubject = 0, kIssuer = 1, kValidFrom = 2, kValidTo = 3, kColumnCount = 4 };

    explicit CertificateChoice(const dialogs::CertificateChoiceRequest& request);

    const std::vector<dialogs::CertificateRow>& rows() const { return rows_; }
    // List indices in the order the rows are shown.
    const std::vector<std::size_t>& order() const { return order_; }
    int sortColumn() const { return sortColumn_; }
    bool ascending() const { return ascending_; }
    // A click on a column's header: the current column turns to descending
    // once, anything else sorts ascending.
    void sortBy(int column);

    // The shown row the user selected, none when no row is.
    void select(std::optional<std::size_t> shownRow);
    std::optional<std::size_t> selectedRow() const { return selected_; }
    bool canAccept() const { return selected_.has_value(); }
    // The first list entry with the selected row's texts: equal rows are
    // one certificate to the core.
    std::optional<std::size_t> chosenIndex() const;

    bool timestamp() const { return timestamp_; }
    // Unchecking the time-stamp box unchecks the proof box too.
    void setTimestamp(bool on);
    bool timestampControlsEnabled() const { return timestamp_; }
    bool proof() const { return proof_; }
    // Ignored while the time-stamp box is unchecked (the box is disabled).
    void setProof(bool on);

    bool law() const { return law_; }
    void setLaw(bool on) { law_ = on; }
    bool logoControlsEnabled() const { return law_; }

    const std::u16string& tspAddress() const { return tsp_; }
    // The service chosen in the list dialog, trailing white space cut; an
    // empty one changes nothing. True when taken.
    bool takeChosenTsp(std::u16string address);

    const std::u16string& logoPath() const { return logo_; }
    void setLogoPath(std::u16string path) { logo_ = std::move(path); }

    // What OK reports; none without a selected row.
    std::optional<dialogs::CertificateChoiceResult> accept() const;

private:
    void sort();

    std::vector<dialogs::CertificateRow> rows_;
    std::vector<std::size_t> order_;
    int sortColumn_ = kSubject;
    bool ascending_ = true;
    std::optional<std::size_t> selected_;
    bool timestamp_ = false;
    bool proof_ = false;
    bool law_ = false;
    std::u16string tsp_;
    std::u16string logo_;
    std::function<void(const std::u16string&)> storeTsp_;
};

// Orders two rows for a column: its own text first, then the others in the
// dialog's fixed order, compared case-insensitively with Russian collation.
// Negative, zero or positive, like a comparison function.
int compareRows(const dialogs::CertificateRow& a, const dialogs::CertificateRow& b, int column);

}  // namespace zv::ui
