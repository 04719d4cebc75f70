#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "wizard/CertificateDisplay.h"
#include "wizard/PageLogic.h"

namespace zv::wizard {

// The signer's certificate (or, verifying, the required signer's) and the
// PIN of its key. The PIN stays in its edit until Next hands it to the
// wizard; the logic never keeps a copy.
class CertificatePageLogic : public PageLogic {
public:
    using PageLogic::PageLogic;

    PageId id() const override { return PageId::Certificate; }
    std::u16string title() const override;
    std::u16string subtitle() const override;
    void create() override { redisplay(); }
    void activate() override { redisplay(); }
    // Next needs a certificate.
    unsigned buttons() const override { return display_.canShow ? (BackButton | NextButton) : BackButton; }
    // Takes the PIN from its source into the wizard.
    bool next() override;

    const CertificateDisplay& display() const { return display_; }
    const std::vector<std::uint8_t>& certificate() const { return model_.settings.Cert; }
    // A certificate chosen from the store or a container.
    void setCertificate(std::vector<std::uint8_t> der);
    // Where Next reads the PIN from: the page's edit.
    void setPinSource(std::function<std::u16string()> source) { pinSource_ = std::move(source); }

private:
    void redisplay() { display_ = describeForPage(model_.settings.Cert); }

    CertificateDisplay display_ = describeForPage({});
    std::function<std::u16string()> pinSource_;
};

}  // namespace zv::wizard
