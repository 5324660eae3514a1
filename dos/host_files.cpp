/*
 * Reads and writes whole host files, giving back an empty string on success and a readable reason
 * on failure. Reading checks the open descriptor rather than the name and holds the size limit
 * both before and during the read. Writing fills a temporary file in the target's own directory
 * and renames it into place only once its bytes are flushed. The scratch directory is tied to the
 * life of its object, and its constructor is the one place that throws its own error.
 */
#include "dos/host_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace dos {
namespace fs = std::filesystem;

namespace {

std::string errno_text(int e) {
  return std::strerror(e);
}

// Closes fd on every path out.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

bool write_whole(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string read_host_file(const fs::path& p, std::string& bytes, size_t limit) {
  bytes.clear();
  // Not blocking on a named pipe or a device; only regular files are read.
  Fd f{::open(p.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK)};
  if (f.fd < 0) return errno_text(errno);
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return errno_text(errno);
  if (S_ISDIR(st.st_mode)) return "is a directory";
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  if (static_cast<unsigned long long>(st.st_size) > limit)
    return "larger than " + std::to_string(limit) + " bytes";
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(f.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      bytes.clear();
      return errno_text(errno);
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
    // The file may grow after fstat, so the limit is held again on what has really arrived.
    if (bytes.size() > limit) {
      bytes.clear();
      return "larger than " + std::to_string(limit) + " bytes";
    }
  }
  return "";
}

std::string write_host_file(const fs::path& p, std::string_view bytes) {
  const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  std::string tmpl = (dir / ("." + p.filename().string() + ".XXXXXX")).string();
  Fd f{::mkstemp(tmpl.data())};
  if (f.fd < 0) return errno_text(errno);
  // mkstemp makes the file private; a written image gets the usual mode.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // With a umask of 022 the mode becomes 0644. The chain stops at the first step that fails, which
  // leaves that step's errno for the next line.
  bool ok = ::fchmod(f.fd, 0666 & ~mask) == 0 && write_whole(f.fd, bytes) && ::fsync(f.fd) == 0;
  int e = ok ? 0 : errno;
  if (::close(f.fd) != 0 && ok) {
    ok = false;
    e = errno;
  }
  // Keeps the destructor from closing the same number twice.
  f.fd = -1;
  if (ok && ::rename(tmpl.c_str(), p.c_str()) != 0) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    ::unlink(tmpl.c_str());
    // A write that returns 0 need not set errno, so e can be 0 here; EIO then still names a
    // failure.
    return errno_text(e ? e : EIO);
  }
  return "";
}

ScratchDir::ScratchDir(std::string_view prefix) {
  std::string tmpl = (fs::temp_directory_path() / (std::string(prefix) + ".XXXXXX")).string();
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a scratch directory");
  path_ = tmpl;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

}  // namespace dos
