#pragma once

#include <functional>
#include <string_view>

namespace zv::common {

// How the installation lookup tells the user that the product is not
// installed: an error message box without owner. The default sink writes
// caption and text to stderr; a program with a user interface installs one
// that shows a box.
using InstallMessageSink = std::function<void(std::string_view caption, std::string_view text)>;

// Replaces the sink; returns the previous one.
InstallMessageSink setInstallMessageSink(InstallMessageSink sink);

// Shows the lookup's message through the current sink.
void showInstallMessage();

}  // namespace zv::common
