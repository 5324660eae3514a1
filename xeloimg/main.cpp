// xelo-img: look at, check and convert the designer's image files.
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "xeloimg/cli.h"

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

int main(int argc, char** argv) {
  // A batch's images are read one after another, each into the memory the
  // one before it freed: kept, not handed back and faulted in anew for each.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  const xeloimg::Surroundings s{isatty(STDOUT_FILENO) == 1, env("NO_COLOR"), env("TERM")};
  return xeloimg::run(argc, argv, std::cout, std::cerr, s);
}
