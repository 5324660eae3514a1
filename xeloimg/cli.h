// The command line of xelo-img: its subcommands, messages and exit status.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

namespace xeloimg {

// What the colours of show depend on besides --color.
struct Surroundings {
  bool terminal = false;  // standard output is a terminal
  std::string no_color;   // NO_COLOR, "" when not set
  std::string term;       // TERM, "" when not set
};

// Whether show colours its output: always, never, or on a terminal that has
// colours and whose user has not asked for none (auto), as the designer.
bool wants_colour(std::string_view choice, const Surroundings& s);

// Exit status: 0 done (check: clean), 1 check found errors, 2 a file could
// not be read or written, was refused, or the command line was wrong.
int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
        const Surroundings& s);

}  // namespace xeloimg
