#pragma once

#include <cstdint>
#include <optional>
#include <vector>

class QWidget;

namespace zv::wizard {

class MessageSink;

// "Выбрать из хранилища": the user's personal store ("My") opened
// read-only and a selection dialog over it. The picked certificate's DER
// (its key link stays in the store, where the engine finds it); nullopt
// when cancelled, or after message 216 when the store cannot be opened.
std::optional<std::vector<std::uint8_t>> chooseFromStore(QWidget* parent, MessageSink& messages);

// "Показать сертификат...": our certificate viewer, titled
// "Просмотр сертификата", modal over parent.
void showCertificate(QWidget* parent, const std::vector<std::uint8_t>& der);

}  // namespace zv::wizard
