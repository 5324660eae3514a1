// Whole host files named on a command line, outside any drive C:, and a
// private scratch directory to stand in as drive C: for a tool's reads.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace dos {

// Reads the host file p whole into bytes. Returns "" or why it cannot be
// read ("No such file or directory", "is a directory", "larger than N
// bytes"); bytes is then empty.
std::string read_host_file(const std::filesystem::path& p, std::string& bytes, size_t limit);

// Writes bytes as the host file p through a new file beside it renamed over
// it, so p is either the old file or the whole new one. Returns "" or why.
std::string write_host_file(const std::filesystem::path& p, std::string_view bytes);

// A private directory (mode 0700) under the temporary directory, removed
// with everything in it when this goes.
class ScratchDir {
 public:
  explicit ScratchDir(std::string_view prefix);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace dos
