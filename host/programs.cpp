/*
 * Finds the directory and data files of an installation and runs one program to its end.
 * program_dir and resource_file both turn to running_dir as the last place to look. run_program
 * puts the child's error output on a pipe, drains it through read_tail and only then waits for the
 * child.
 */
#include "host/programs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "host/child_process.h"

extern char** environ;

namespace host {

namespace fs = std::filesystem;

namespace {

fs::path running_dir() {
  std::error_code ec;
  // A link that cannot be read gives an empty path, not an exception.
  return fs::read_symlink("/proc/self/exe", ec).parent_path();
}

}  // namespace

fs::path program_dir(const char* argv0) {
  const std::string a = argv0 ? argv0 : "";
  if (a.find('/') != std::string::npos) return fs::path(a).parent_path();
  if (const char* path = getenv("PATH"); path && !a.empty()) {
    const std::string p = path;
    size_t start = 0;
    // With <= an empty last entry counts: "/bin:" gives "/bin", then start is 5, the size, and the
    // empty entry becomes ".".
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
  return beside;
}

namespace {

constexpr size_t kSaidKept = 4096;

// Reads fd to its end, keeping the last kSaidKept bytes.
std::string read_tail(int fd) {
  std::string said;
  char buf[1024];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    said.append(buf, static_cast<size_t>(n));
    // Trimming only past 8192 bytes spares a shift of the string at every read.
    if (said.size() > 2 * kSaidKept) said.erase(0, said.size() - kSaidKept);
  }
  if (said.size() > kSaidKept) said.erase(0, said.size() - kSaidKept);
  return said;
}

}  // namespace

int run_program(const fs::path& p, const std::vector<std::string>& args, std::string& said) {
  said.clear();
  int ep[2];
  if (::pipe2(ep, O_CLOEXEC) != 0) return -errno;
  SpawnActions fa;
  posix_spawn_file_actions_adddup2(&fa.a, ep[1], 2);
  std::vector<char*> argv{const_cast<char*>(p.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, p.c_str(), &fa.a, nullptr, argv.data(), environ);
  ::close(ep[1]);
  if (rc != 0) {
    ::close(ep[0]);
    return -rc;
  }
  // Read before the wait, as a child blocked on a full pipe would never end. The end comes only
  // when no write end is open, so the parent closed its own first.
  said = read_tail(ep[0]);
  ::close(ep[0]);
  const int status = wait_child(pid);
  if (status < 0) return -errno;
  // A child ended by signal 9 gives 137.
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

}  // namespace host
