/*
 * Finds the directory a program was started from and the data files that belong to it. The search
 * goes from argv[0] to PATH and then to the running executable, whose directory is also the last
 * place tried for a data file.
 */
#include "dos/programs.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace dos {

namespace fs = std::filesystem;

namespace {

fs::path running_dir() {
  std::error_code ec;
  return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

}  // namespace

fs::path program_dir(const char* argv0) {
  const std::string a = argv0 ? argv0 : "";
  if (a.find('/') != std::string::npos) return fs::path(a).parent_path();
  if (const char* path = getenv("PATH"); path && !a.empty()) {
    const std::string p = path;
    size_t start = 0;
    // With <= an empty last entry counts too: "a:" gives "a" and then "", read as the current
    // directory.
    while (start <= p.size()) {
      size_t end = p.find(':', start);
      if (end == std::string::npos) end = p.size();
      fs::path dir = p.substr(start, end - start);
      if (dir.empty()) dir = ".";
      if (access((dir / a).c_str(), X_OK) == 0) return dir;
      start = end + 1;
    }
  }
  return running_dir();
}

int can_start(const fs::path& p) {
  return access(p.c_str(), X_OK) == 0 ? 0 : errno;
}

fs::path resource_file(const fs::path& program_dir, std::string_view name) {
  const fs::path beside = program_dir / name;
  const fs::path candidates[] = {beside, program_dir / XELO_DATA_FROM_BIN / name,
                                 running_dir() / XELO_DATA_FROM_BIN / name};
  std::error_code ec;
  for (const auto& p : candidates)
    if (fs::is_regular_file(p, ec)) return p;
  // Returned even though it was not found, so a result does not prove the file exists.
  return beside;
}

}  // namespace dos
