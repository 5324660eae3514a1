// Filling in the image the menu names: xelo-entry, found beside qf, started
// on the image file of drive C: with the menu's colours.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "qf/qf_model.h"

namespace qf {

// The arguments after the program's name that fill in v's image, or empty
// with why when its image file is not on drive C: (letter case ignored,
// as the designer finds it).
std::vector<std::string> fill_in_args(const std::filesystem::path& drive_c, const MenuValues& v,
                                      std::string& why);

// The menu's words for how xelo-entry ended on the image file: its status
// as run_program gives it, and what it said on its error output.
std::string fill_in_result(const std::filesystem::path& image, int status, const std::string& said);

}  // namespace qf
