/*
 * Maps the stored signature settings to the format page and back: create() reads the time-stamp
 * fields once, activate() rereads kind, permission and lock on every showing, and save() writes
 * all of them when Next or Back leaves the page.
 */
#include "wizard/FormatLogic.h"

#include <utility>

namespace zv::wizard {

void FormatLogic::create() {
    const auto& s = model_.settings;
    // Only 5 and 93 mean a time stamp, and only 93 adds proof.
    timestamp_ = s.CadesType == 5 || s.CadesType == 93;
    proof_ = s.CadesType == 93;
    address_ = s.CurrentTSP;
    setTimestamp(timestamp_);
}

void FormatLogic::activate() {
    const auto& s = model_.settings;
    certifying_ = s.IsCertified != 0;
    // Values 1 and 2 pick their permission; 3 and any other value fall back to Comments.
    switch (s.Permissions) {
        case 1:
            permission_ = Permission::NoChanges;
            break;
        case 2:
            permission_ = Permission::FormFilling;
            break;
        default:
            permission_ = Permission::Comments;
            break;
    }
    lock_ = s.LockAfterSign != 0;
}

unsigned FormatLogic::buttons() const {
    // Next waits for an address only while the time stamp is on.
    return !timestamp_ || !address_.empty() ? (BackButton | NextButton) : BackButton;
}

void FormatLogic::setTimestamp(bool on) {
    timestamp_ = on;
    // Proof needs a time stamp, so switching the stamp off clears it.
    if (!on) proof_ = false;
}

void FormatLogic::setProof(bool on) {
    if (timestamp_) proof_ = on;
}

void FormatLogic::setAddress(std::u16string address) { address_ = std::move(address); }
void FormatLogic::setCertifying(bool on) { certifying_ = on; }
void FormatLogic::setPermission(Permission permission) { permission_ = permission; }
void FormatLogic::setLock(bool on) { lock_ = on; }

bool FormatLogic::next() {
    save();
    return true;
}

void FormatLogic::back() { save(); }

void FormatLogic::save() {
    auto& s = model_.settings;
    s.IsCertified = certifying_ ? 1 : 0;
    s.CadesType = timestamp_ ? (proof_ ? 93 : 5) : 1;
    // Kept even without a time stamp, for the next time the box is checked.
    s.CurrentTSP = address_;
    // Only the shown choice is written: Permissions for a certifying signature, LockAfterSign for
    // an ordinary one.
    if (certifying_)
        s.Permissions = static_cast<std::int32_t>(permission_);
    else
        s.LockAfterSign = lock_ ? 1 : 0;
}

}  // namespace zv::wizard
