// Where the programs of this system stand: each starts the others from its
// own directory, so they are installed side by side.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The directory of the program as it was started (argv[0]): the directory
// named in it, else the PATH entry that holds it, else the directory of the
// running executable. A link to a program therefore finds the programs
// beside the link, so a test can put stand-ins there.
std::filesystem::path program_dir(const char* argv0);

// 0 when the program file p may be started, else the errno that says why not.
int can_start(const std::filesystem::path& p);

// Runs the program file p with args (no shell) on this process's terminal
// and waits for it. Its error output is caught instead (the last 4 KB of
// it in said), so a refusal can be told on the caller's own screen.
// Returns its exit status, 128 + the signal that ended it, or -errno when
// it could not be started.
int run_program(const std::filesystem::path& p, const std::vector<std::string>& args,
                std::string& said);

// A file of the installation (the help file): beside the programs, as in the
// build tree; else in the data directory of an install, found from the
// program directory and then from the running executable's own directory
// (for a program started through a link). The path beside the programs when
// none of them holds the file.
std::filesystem::path resource_file(const std::filesystem::path& program_dir,
                                    std::string_view name);

}  // namespace host
