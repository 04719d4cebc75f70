// Stand-ins for pieces still being written; each goes when its real
// definition lands.
#include <cstdint>
#include <optional>
#include <vector>

#include "wizard/CertificateActions.h"
#include "wizard/WizardSettings.h"

namespace zv::wizard {

void loadSettings(WizardModel&) {}
void saveSettings(const WizardModel&) {}

std::optional<std::vector<std::uint8_t>> chooseFromStore(QWidget*, MessageSink&) { return std::nullopt; }
void showCertificate(QWidget*, const std::vector<std::uint8_t>&) {}

}  // namespace zv::wizard
