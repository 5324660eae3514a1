// xelo-img: look at, check and convert the designer's image files.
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
  const xeloimg::Surroundings s{isatty(STDOUT_FILENO) == 1, env("NO_COLOR"), env("TERM")};
  return xeloimg::run(argc, argv, std::cout, std::cerr, s);
}
