#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace zv::host {

// zvpdfhost templates [--preview NAME --out FILE.png [--width W] [--height H]]:
// the stamp templates found (name, folder, description), or one rendered.
// arguments: what follows "templates". Status 0, 1 a template that cannot
// be used or rendered, 2 wrong usage.
int runTemplatesCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace zv::host
