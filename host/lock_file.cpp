#include "host/lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/file_pieces.h"
#include "host/host_files.h"

namespace fs = std::filesystem;

namespace host {

namespace {

// O_NONBLOCK: a FIFO planted at the name must not hang the open.
constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
// Starts again while the name keeps leading elsewhere; past this, EBUSY.
constexpr int kTries = 100;

// Why p could not be opened: what stands there when that is not a file.
int not_a_file_or(const fs::path& p, int err) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return err;
  if (S_ISLNK(st.st_mode)) return ELOOP;
  return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
}

// p opened for reading, made when missing. The making is exclusive so a
// file made here, and only one, is given the mode asked; EEXIST: another
// made it between the two opens.
int open_lock(const fs::path& p, std::optional<mode_t> mode, int& fd) {
  fd = ::open(p.c_str(), kOpenFlags);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(p.c_str(), kOpenFlags | O_CREAT | O_EXCL, mode.value_or(0666));
    if (fd < 0) return errno;
    if (mode && ::fchmod(fd, *mode) != 0) {
      const int err = errno;
      ::close(fd);
      fd = -1;
      return err;
    }
  }
  if (fd < 0) return not_a_file_or(p, errno);
  if (const int err = regular_or_why(fd); err != 0) {
    ::close(fd);
    fd = -1;
    return err;
  }
  return 0;
}

int lock_fd(int fd, bool wait) {
  while (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
    if (errno == EINTR && wait) continue;
    return errno == EAGAIN ? EWOULDBLOCK : errno;
  }
  return 0;
}

// Whether p still leads to the file open on fd.
bool still_named(int fd, const fs::path& p) {
  struct stat held {
  }, named{};
  return ::fstat(fd, &held) == 0 && ::lstat(p.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

constexpr size_t kLeafRoom = 100;  // of a name's 255 bytes, with room for a temporary's

std::string upper_leaf(const fs::path& p) {
  std::string leaf = upper(p.filename().string());
  if (leaf.size() > kLeafRoom) {
    const size_t dot = leaf.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : leaf.substr(dot).substr(0, 4);
    leaf = leaf.substr(0, kLeafRoom - ext.size()) + ext;
  }
  return leaf;
}

// FNV-1a: only to tell places apart in a name, not to guard anything.
uint64_t hash_of(const std::string& s) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char ch : s) h = (h ^ ch) * 1099511628211ull;
  return h;
}

}  // namespace

FileLock& FileLock::operator=(FileLock&& o) noexcept {
  if (this != &o) {
    release();
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

int FileLock::take(const fs::path& p, bool wait, std::optional<mode_t> mode) {
  release();
  for (int tries = 0; tries < kTries; ++tries) {
    int fd = -1;
    int err = open_lock(p, mode, fd);
    if (err == EEXIST) continue;
    if (err == 0) err = lock_fd(fd, wait);
    if (err != 0) {
      if (fd >= 0) ::close(fd);
      return err;
    }
    if (still_named(fd, p)) {
      fd_ = fd;
      return 0;
    }
    ::close(fd);
  }
  return EBUSY;
}

int FileLock::keep_across_exec() {
  if (fd_ < 0 || ::fcntl(fd_, F_SETFD, 0) != 0) return -1;
  return fd_;
}

int FileLock::adopt(int fd, const fs::path& p) {
  release();
  struct stat held {
  }, named{};
  if (fd < 0 || ::fstat(fd, &held) != 0 || ::lstat(p.c_str(), &named) != 0 ||
      !S_ISREG(held.st_mode) || held.st_dev != named.st_dev || held.st_ino != named.st_ino)
    return EBADF;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno == EAGAIN ? EWOULDBLOCK : errno;
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  fd_ = fd;
  return 0;
}

void FileLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool not_a_file(int err) {
  return err == ELOOP || err == EISDIR || err == EINVAL;
}

std::string runtime_dir(fs::path& out) {
  if (const char* x = std::getenv("XDG_RUNTIME_DIR");
      x && *x == '/' && private_dir(x, false).empty()) {
    out = fs::path(x) / "xelo1";
    return private_dir(out, true);
  }
  const char* t = std::getenv("TMPDIR");
  const fs::path base = t && *t == '/' ? fs::path(t) : fs::path("/tmp");
  out = base / ("xelo1-" + std::to_string(::getuid()));
  return private_dir(out, true);
}

std::string runtime_file(const fs::path& host, fs::path& out) {
  fs::path dir;
  if (std::string why = runtime_dir(dir); !why.empty()) return why;
  std::error_code ec;
  fs::path place = fs::absolute(host, ec).parent_path().lexically_normal();
  if (fs::path canonical = fs::weakly_canonical(place, ec); !ec) place = canonical;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx",
                static_cast<unsigned long long>(hash_of(place.string())));
  out = dir / (std::string(hex) + "-" + upper_leaf(host));
  return "";
}

}  // namespace host
