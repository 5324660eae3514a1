// xelo-img: look at, check and convert the designer's image files.
#include <unistd.h>

#include <iostream>

#include "xeloimg/cli.h"

int main(int argc, char** argv) {
  return xeloimg::run(argc, argv, std::cout, std::cerr, isatty(STDOUT_FILENO) == 1);
}
