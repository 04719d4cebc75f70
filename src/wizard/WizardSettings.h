#pragma once

#include <string>

namespace zv::wizard {

struct WizardModel;

// The wizard's choices kept per user in the settings hive, key
// "Software\Zarvena\PDF". Loading fills the model's settings and its
// hide-start-page flag (a value that is missing or of another type leaves
// the default); saving writes every value in table order, "Cert" only when
// a certificate is chosen, and ignores single failed writes. The PIN and
// the observer are never stored.
void loadSettings(WizardModel& model);
void saveSettings(const WizardModel& model);

// The log folder of a first run: the console tool's per-user folder, with a
// trailing separator; empty without a home folder.
std::u16string defaultLogFolder();

}  // namespace zv::wizard
