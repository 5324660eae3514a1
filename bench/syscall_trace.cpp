/*
 * Turns strace's text output into calls grouped by the key that led to them, and tallies those
 * groups. Each line is parsed into a call with its descriptor's path, its path arguments and its
 * result; a successful read from a pseudo-terminal opens the next group. The two tallies then work
 * on one group at a time, by call name or by file written, and keep no state between calls.
 */
#include "bench/syscall_trace.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

namespace bench {
namespace {

// Calls whose arguments name files by path.
bool takes_paths(const std::string& name) {
  static const char* const kNames[] = {
      "open",      "openat",    "creat",      "stat",    "lstat",     "newfstatat", "statx",
      "access",    "faccessat", "faccessat2", "unlink",  "unlinkat",  "rename",     "renameat",
      "renameat2", "link",      "linkat",     "symlink", "symlinkat", "truncate",   "chmod",
      "fchmodat",  "mkdir",     "mkdirat",    "rmdir",   "readlink",  "readlinkat"};
  return std::find_if(std::begin(kNames), std::end(kNames),
                      [&](const char* n) { return name == n; }) != std::end(kNames);
}

// The quoted arguments, their escapes left as they are (names hold none).
std::vector<std::string> quoted(const std::string& args) {
  std::vector<std::string> out;
  for (size_t at = args.find('"'); at != std::string::npos;) {
    size_t end = at + 1;
    while (end < args.size() && args[end] != '"') end += args[end] == '\\' ? 2 : 1;
    out.push_back(args.substr(at + 1, end - at - 1));
    at = end + 1 < args.size() ? args.find('"', end + 1) : std::string::npos;
  }
  return out;
}

// "3</tmp/x/BENCH.SCC>" -> "/tmp/x/BENCH.SCC"
std::string fd_path(const std::string& args) {
  size_t i = 0;
  while (i < args.size() && std::isdigit(static_cast<unsigned char>(args[i]))) ++i;
  // An argument without a leading number, such as the AT_FDCWD of openat, gives no path here; its
  // file is found through the quoted arguments.
  if (i == 0 || i >= args.size() || args[i] != '<') return "";
  const size_t end = args.find(">,", i);
  const size_t close = end != std::string::npos ? end : args.find(">)", i);
  return close == std::string::npos ? "" : args.substr(i + 1, close - i - 1);
}

bool parse(const std::string& line, Call& c) {
  const size_t open = line.find('(');
  if (open == 0 || open == std::string::npos) return false;
  c.name = line.substr(0, open);
  if (!std::all_of(c.name.begin(), c.name.end(), [](char ch) {
        return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_';
      }))
    return false;
  // "name(args) = result", padded before the "=".
  const size_t eq = line.rfind(" = ");
  // Searched backwards from the equals sign, since a failed call has parentheses after it as well:
  // "= -1 ENOENT (No such file or directory)".
  const size_t close = eq == std::string::npos ? std::string::npos : line.rfind(')', eq);
  if (close == std::string::npos || close < open) return false;
  const std::string args = line.substr(open + 1, close - open - 1);
  c.fd_path = fd_path(args);
  c.paths = takes_paths(c.name) ? quoted(args) : std::vector<std::string>{};
  // Reading stops at the first character that is no digit: "-1 ENOENT ..." gives -1, and "?" gives
  // 0.
  c.result = std::strtol(line.c_str() + eq + 3, nullptr, 10);
  return true;
}

bool ends_with_nocase(const std::string& s, const std::string& suffix) {
  // The length check also keeps the backward comparison from running past the start of s.
  if (suffix.empty() || s.size() < suffix.size()) return false;
  return std::equal(suffix.rbegin(), suffix.rend(), s.rbegin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
}

bool is_key_read(const Call& c) {
  // A read at end of input (0) or a failed one (-1) brought no key and must not open a segment.
  return c.name == "read" && c.fd_path.rfind("/dev/pts/", 0) == 0 && c.result > 0;
}

// Whether the call works on a file whose name ends in `suffix` (compared
// without regard to case), by descriptor or by path.
bool on_file(const Call& c, const std::string& suffix) {
  if (ends_with_nocase(c.fd_path, suffix)) return true;
  return std::any_of(c.paths.begin(), c.paths.end(),
                     [&](const std::string& p) { return ends_with_nocase(p, suffix); });
}

}  // namespace

std::vector<std::vector<Call>> read_trace(const std::filesystem::path& file) {
  // There is one segment from the outset, so the result is never empty, even when the file cannot
  // be opened.
  std::vector<std::vector<Call>> segments(1);
  std::ifstream in(file);
  std::string line;
  bool first_exec = true;
  while (std::getline(in, line)) {
    Call c;
    if (!parse(line, c)) continue;
    if (c.name == "execve") {
      // The first execve is the start of the traced program itself and is counted in segment 0.
      if (!first_exec) break;
      first_exec = false;
    }
    // The segment is opened before the call is stored, so a key's read is the first call of its
    // own answer.
    if (is_key_read(c)) segments.emplace_back();
    segments.back().push_back(std::move(c));
  }
  return segments;
}

std::map<std::string, int> count_by_name(const std::vector<Call>& calls,
                                         const std::string& suffix) {
  std::map<std::string, int> out;
  for (const Call& c : calls)
    if (suffix.empty() || on_file(c, suffix)) ++out[c.name];
  return out;
}

std::map<std::string, Writes> writes_by_file(const std::vector<Call>& calls,
                                             const std::filesystem::path& dir) {
  std::map<std::string, Writes> out;
  // The closing slash keeps a sibling out: /tmp/ab/f is not under /tmp/a.
  const std::string under = dir.string() + "/";
  for (const Call& c : calls) {
    const bool write = c.name == "write" || c.name == "pwrite64" || c.name == "writev" ||
                       c.name == "pwritev" || c.name == "pwritev2";
    if (!write || c.fd_path.rfind(under, 0) != 0) continue;
    Writes& w = out[c.fd_path.substr(under.size())];
    ++w.calls;
    // A failed write counts as a call, but its -1 must not lower the byte sum.
    if (c.result > 0) w.bytes += c.result;
  }
  return out;
}

}  // namespace bench
