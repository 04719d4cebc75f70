#pragma once

#include <string>
#include <utility>
#include <vector>

#include "wizard/PageLogic.h"

namespace zv::wizard {

// Page 7: the reason, location and contact written into the signature.
class ReasonLogic : public PageLogic {
public:
    using PageLogic::PageLogic;

    PageId id() const override { return PageId::Reason; }
    std::u16string title() const override { return u"Параметры подписи"; }
    std::u16string subtitle() const override { return u"Заполните дополнительную информацию о подписи"; }

    void create() override;
    unsigned buttons() const override { return BackButton | NextButton; }
    // The last page before the batch runs.
    std::u16string nextCaption() const override { return u"Запуск"; }
    bool next() override;
    void back() override;

    // The reason as typed or picked from the list.
    void setReason(std::u16string text) { reason_ = std::move(text); }
    void setLocation(std::u16string text) { location_ = std::move(text); }
    void setContact(std::u16string text) { contact_ = std::move(text); }

    const std::u16string& reason() const { return reason_; }
    const std::u16string& location() const { return location_; }
    const std::u16string& contact() const { return contact_; }

    // The reasons the drop-down list offers, in alphabetical order.
    static const std::vector<std::u16string>& offeredReasons();

private:
    void save();

    std::u16string reason_;
    std::u16string location_;
    std::u16string contact_;
};

}  // namespace zv::wizard
