// Where the programs of this system stand: each starts the others from its
// own directory, so they are installed side by side.
#pragma once

#include <filesystem>

namespace dos {

// The directory of the program as it was started (argv[0]): the directory
// named in it, else the PATH entry that holds it, else the directory of the
// running executable. A link to a program therefore finds the programs
// beside the link, so a test can put stand-ins there.
std::filesystem::path program_dir(const char* argv0);

}  // namespace dos
