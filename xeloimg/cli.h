// The command line of xelo-img: its subcommands, messages and exit status.
#pragma once

#include <ostream>

namespace xeloimg {

// Exit status: 0 done (check: clean), 1 check found errors, 2 a file could
// not be read or written, was refused, or the command line was wrong.
// colour_ok: standard output is a terminal, for --color auto.
int run(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool colour_ok);

}  // namespace xeloimg
