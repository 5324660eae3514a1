// XDG_RUNTIME_DIR set to a private directory of the test's own for its
// lifetime, so the files the programs keep there are the test's to see.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace test_support {

class RuntimeDir {
 public:
  RuntimeDir() {
    ::chmod(dir_.path().c_str(), 0700);
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  }
  ~RuntimeDir() {
    if (had_)
      setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
  }
  RuntimeDir(const RuntimeDir&) = delete;
  RuntimeDir& operator=(const RuntimeDir&) = delete;
  // Where the programs keep their files: host::runtime_dir under it.
  std::filesystem::path path() const { return dir_.path() / "xelo1"; }

 private:
  TempDir dir_{"xelo_rt"};
  bool had_ = false;
  std::string old_;
};

}  // namespace test_support
