/*
 * Page 8 logic for verify mode. create derives the time-stamp, proof and signer boxes from
 * CadesType and VerifyAll, and activate re-reads the signature kind and the wizard's certificate
 * each time. The setters keep the rule that proof implies time stamp. save encodes the boxes back
 * into IsCertified, CadesType and VerifyAll on next and back. A certificate picked from the store
 * is written to the settings at once, not on save.
 */
#include "wizard/RequirementsLogic.h"

#include <utility>

namespace zv::wizard {

void RequirementsLogic::create() {
    const auto& s = model_.settings;
    // Only CadesType 5 or 93 checks the time-stamp box; any other value leaves it unchecked.
    checkTimestamp_ = s.CadesType == 5 || s.CadesType == 93;
    // The proof requirement is never taken over from the signing side.
    checkProof_ = false;
    // VerifyAll 0 means a specific signer; any other value clears the box.
    specificSigner_ = s.VerifyAll == 0;
}

void RequirementsLogic::activate() {
    certifying_ = model_.settings.IsCertified != 0;
    // The certificate page may have changed the wizard's certificate since.
    display_ = describeForPage(model_.settings.Cert);
}

unsigned RequirementsLogic::buttons() const {
    // && binds before ?:, so Next is withheld only while a specific signer is required and no
    // certificate is set.
    return specificSigner_ && model_.settings.Cert.empty() ? BackButton : (BackButton | NextButton);
}

void RequirementsLogic::setCheckTimestamp(bool on) {
    checkTimestamp_ = on;
    // Keeps the rule that proof implies time stamp, from the time-stamp side.
    if (!on) checkProof_ = false;
}

void RequirementsLogic::setCheckProof(bool on) {
    checkProof_ = on;
    // Same rule from the proof side.
    if (on) checkTimestamp_ = true;
}

void RequirementsLogic::setCertificate(std::vector<std::uint8_t> der) {
    // Written straight into the settings, so the certificate is kept even though save never
    // touches Cert.
    model_.settings.Cert = std::move(der);
    display_ = describeForPage(model_.settings.Cert);
}

bool RequirementsLogic::next() {
    save();
    return true;
}

void RequirementsLogic::back() { save(); }

void RequirementsLogic::save() {
    auto& s = model_.settings;
    s.IsCertified = certifying_ ? 1 : 0;
    // Time stamp with proof gives 93, time stamp alone gives 5, and neither gives 1. Proof without
    // time stamp cannot occur, because of the setters.
    s.CadesType = checkTimestamp_ ? (checkProof_ ? 93 : 5) : 1;
    s.VerifyAll = specificSigner_ ? 0 : 1;
}

}  // namespace zv::wizard
