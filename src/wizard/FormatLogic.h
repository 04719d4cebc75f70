#pragma once

#include <string>

#include "wizard/PageLogic.h"

namespace zv::wizard {

// Page 5: the signature's format (time stamp, proof of authenticity), its
// kind and what a certifying signature still permits.
class FormatLogic : public PageLogic {
public:
    // The values stored in Permissions.
    enum class Permission { NoChanges = 1, FormFilling = 2, Comments = 3 };

    using PageLogic::PageLogic;

    PageId id() const override { return PageId::Format; }
    std::u16string title() const override { return u"Тип подписи"; }
    std::u16string subtitle() const override { return u"Выберите тип подписи"; }

    // Reads the time-stamp box, the proof box and the address.
    void create() override;
    // Reads the kind, the permission and the lock box.
    void activate() override;
    unsigned buttons() const override;
    bool next() override;
    void back() override;

    void setTimestamp(bool on);
    void setProof(bool on);
    void setAddress(std::u16string address);
    void setCertifying(bool on);
    void setPermission(Permission permission);
    void setLock(bool on);

    bool timestamp() const { return timestamp_; }
    bool proof() const { return proof_; }
    const std::u16string& address() const { return address_; }
    bool certifying() const { return certifying_; }
    Permission permission() const { return permission_; }
    bool lock() const { return lock_; }

    // The address edit, "Изменить" and the proof box follow the time-stamp box.
    bool timestampDetailsEnabled() const { return timestamp_; }
    // The permissions group shows for a certifying signature, the lock box
    // (in the same place) for an ordinary one.
    bool permissionsShown() const { return certifying_; }

private:
    void save();

    bool timestamp_ = false;
    bool proof_ = false;
    std::u16string address_;
    bool certifying_ = false;
    Permission permission_ = Permission::Comments;
    bool lock_ = false;
};

}  // namespace zv::wizard
