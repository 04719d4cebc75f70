#pragma once

#include "wizard/MessageSink.h"

class QWidget;

namespace zv::wizard {

inline constexpr const char16_t* kWizardCaption = u"Мастер пакетной работы с электронной подписью";

// The wizard's message boxes, captioned as the sheet and shown through the
// dialog runner, so that a scripted user can answer them ("wizardMessage",
// buttons "ok", "yes", "no").
class QtMessageSink : public MessageSink {
public:
    explicit QtMessageSink(QWidget* parent) : parent_(parent) {}
    void show(const Message& message) override;
    bool ask(const Message& message) override;

private:
    QWidget* parent_;
};

}  // namespace zv::wizard
