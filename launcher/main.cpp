// sheetlaunch: starts the spreadsheet from the current directory, trying
// its program files in a fixed order, and says so when none would start.
#include <dirent.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <string>

extern char** environ;

namespace {

// The names are tried as bare names in the current directory only; the
// search path is never consulted.
constexpr const char* kNames[] = {"123.COM", "123.EXE", "LOTUS.COM"};

constexpr char kNotFound[] =
    "                               123.COM not found\r\n"
    "                               123.EXE not found\r\n"
    "                              LOTUS.COM not found\r\n"
    "\r\n";

// The host name of a regular file in the current directory whose name is
// `name` with letter case ignored; an exact match wins over the others.
std::string host_name(const char* name) {
  DIR* d = opendir(".");
  if (!d) return {};
  std::string found;
  while (const dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name) != 0) continue;
    struct stat st {};
    if (stat(e->d_name, &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (found.empty() || std::string(e->d_name) == name) found = e->d_name;
  }
  closedir(d);
  return found;
}

// Starts the program with the inherited environment and an empty command
// line and waits for it; false when it could not be started at all. Its
// exit status is of no interest.
bool start_and_wait(const char* name) {
  const std::string host = host_name(name);
  if (host.empty()) return false;
  std::string path = "./" + host;
  char* argv[] = {path.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return true;
}

void write_all(const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(STDOUT_FILENO, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<size_t>(w);
  }
}

// --help and --version only; anything else on the command line is left
// alone, as the DOS launcher took no arguments.
bool answered_option(int argc, char** argv) {
  if (argc != 2) return false;
  const std::string a = argv[1];
  if (a == "--help") {
    static constexpr char kHelp[] =
        "usage: sheetlaunch\n"
        "       sheetlaunch --help | --version\n"
        "Starts the spreadsheet from the current directory: the first of 123.COM,\n"
        "123.EXE and LOTUS.COM (letter case ignored) that starts; says so when\n"
        "none does. See sheetlaunch(1).\n";
    write_all(kHelp, sizeof kHelp - 1);
    return true;
  }
  if (a == "--version") {
    const std::string v = std::string("sheetlaunch (XELO1 for Linux) ") + XELO_VERSION + "\n";
    write_all(v.data(), v.size());
    return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) try {
  if (answered_option(argc, argv)) return 0;
  // The DOS launcher first gave back the memory beyond its own first 4096
  // bytes so the spreadsheet could have it; a Linux process has nothing to
  // give back, so that step has no counterpart here.
  for (const char* name : kNames)
    if (start_and_wait(name)) return 0;
  write_all(kNotFound, sizeof kNotFound - 1);
  return 0;
} catch (const std::exception& e) {
  // Only memory can run out here: said, rather than ended by an abort.
  const std::string why = std::string("sheetlaunch: ") + e.what() + "\r\n";
  write_all(why.data(), why.size());
  return 1;
}
