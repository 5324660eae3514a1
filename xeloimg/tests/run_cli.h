// xelo-img run as from a shell, its output and messages caught.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "xeloimg/cli.h"

namespace xeloimg::testing {

struct Result {
  int status;
  std::string out, err;
};

// Standard output is not a terminal unless the surroundings say so.
inline Result xelo_img(std::vector<std::string> args, const Surroundings& s = {}) {
  args.insert(args.begin(), "xelo-img");
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  const int st = run(static_cast<int>(argv.size()), argv.data(), out, err, s);
  return {st, out.str(), err.str()};
}

// A test of files in a directory of its own.
class Cli : public ::testing::Test {
 protected:
  std::string put(const std::string& name, const std::string& bytes) {
    dir_.write(name, bytes);
    return path(name);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string read(const std::string& name) const { return dir_.read(name); }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }
  test_support::TempDir dir_{"xeloimg_cli"};
};

}  // namespace xeloimg::testing
