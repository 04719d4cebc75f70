#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "wizard/CertificateDisplay.h"
#include "wizard/PageLogic.h"

namespace zv::wizard {

// Page 8 (verify mode): the kind of signature the documents must carry,
// whether it must hold a time stamp and proof of authenticity, and whose
// signature it must be.
class RequirementsLogic : public PageLogic {
public:
    using PageLogic::PageLogic;

    PageId id() const override { return PageId::Requirements; }
    std::u16string title() const override { return u"Параметры подписи"; }
    std::u16string subtitle() const override {
        return u"Укажите требуемый вид подписи: сертифицирующая или обычная. Также можно указать дополнительные "
               u"критерии для поиска подписи.";
    }

    // Reads the three boxes.
    void create() override;
    // Reads the kind of signature; shows the wizard's certificate.
    void activate() override;
    unsigned buttons() const override;
    // The last page before the batch runs.
    std::u16string nextCaption() const override { return u"Запуск"; }
    bool next() override;
    void back() override;

    void setCertifying(bool on) { certifying_ = on; }
    // Unchecking it unchecks the proof box.
    void setCheckTimestamp(bool on);
    // Checking it checks the time-stamp box.
    void setCheckProof(bool on);
    void setSpecificSigner(bool on) { specificSigner_ = on; }
    // A certificate picked from the store becomes the wizard's certificate.
    void setCertificate(std::vector<std::uint8_t> der);

    bool certifying() const { return certifying_; }
    bool checkTimestamp() const { return checkTimestamp_; }
    bool checkProof() const { return checkProof_; }
    bool specificSigner() const { return specificSigner_; }
    const CertificateDisplay& display() const { return display_; }

    // The labels, the three certificate edits and "Выбрать из хранилища".
    bool certificateRowsEnabled() const { return specificSigner_; }
    bool showEnabled() const { return specificSigner_ && display_.canShow; }

private:
    void save();

    bool certifying_ = false;
    bool checkTimestamp_ = false;
    bool checkProof_ = false;
    bool specificSigner_ = false;
    CertificateDisplay display_;
};

}  // namespace zv::wizard
