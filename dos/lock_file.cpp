/*
 * Holds an exclusive flock through a single descriptor, fd_, where -1 means no lock is held. Both
 * take and adopt drop any earlier lock first and store the descriptor only once the new lock is
 * won, so a failed call leaves the object holding nothing. A lock passes to the next program when
 * keep_across_exec leaves the descriptor open and that program hands its number to adopt.
 * Separately, runtime_file asks runtime_dir for a private directory and builds a stable name
 * inside it.
 */
#include "dos/lock_file.h"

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

#include "dos/dos_internal.h"
#include "dos/host_files.h"

namespace fs = std::filesystem;

namespace dos {

namespace {

// O_NONBLOCK: a FIFO planted at the name must not hang the open.
int open_lock(const fs::path& p) {
  return ::open(p.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                0666);
}

int open_regular(const fs::path& p) {
  int fd = open_lock(p);
  // O_NOFOLLOW reports a link at the name itself as ELOOP, but so does a loop among its
  // directories, hence the lstat before unlinking. ENOENT from unlink means the link is already
  // gone, so the second open may go ahead.
  if (fd < 0 && errno == ELOOP) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::unlink(p.c_str()) != 0 &&
        errno != ENOENT)
      return -1;
    fd = open_lock(p);
  }
  if (fd < 0) return -1;
  if (const int err = regular_or_why(fd); err != 0) {
    ::close(fd);
    // close may overwrite errno, which take reads as the reason.
    errno = err;
    return -1;
  }
  return fd;
}

constexpr size_t kLeafRoom = 100;  // of a name's 255 bytes, with room for a temporary's

std::string upper_leaf(const fs::path& p) {
  std::string leaf = upper(p.filename().string());
  if (leaf.size() > kLeafRoom) {
    // The extension keeps at most four bytes, dot included: a 120-byte leaf ending in ".SHEET"
    // becomes its first 96 bytes plus ".SHE".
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

int FileLock::take(const fs::path& p, bool wait) {
  release();
  const int fd = open_regular(p);
  if (fd < 0) return errno;
  while (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
    if (errno == EINTR && wait) continue;
    const int err = errno == EAGAIN ? EWOULDBLOCK : errno;
    ::close(fd);
    return err;
  }
  fd_ = fd;
  return 0;
}

int FileLock::keep_across_exec() {
  if (fd_ < 0 || ::fcntl(fd_, F_SETFD, 0) != 0) return -1;
  return fd_;
}

int FileLock::adopt(int fd, const fs::path& p) {
  release();
  struct stat held {
  }, named{};
  // lstat does not follow a link at p, so only a descriptor open on the very file now standing
  // there passes. On failure fd is left open.
  if (fd < 0 || ::fstat(fd, &held) != 0 || ::lstat(p.c_str(), &named) != 0 ||
      !S_ISREG(held.st_mode) || held.st_dev != named.st_dev || held.st_ino != named.st_ino)
    return EBADF;
  // Locking again through the open file that already has the lock succeeds; a lock held through a
  // separate open gives EWOULDBLOCK.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno == EAGAIN ? EWOULDBLOCK : errno;
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  fd_ = fd;
  return 0;
}

void FileLock::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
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
  // Resolving links gives one directory one hash whichever path led to it; if that fails, the
  // lexically normalized path is used.
  if (fs::path canonical = fs::weakly_canonical(place, ec); !ec) place = canonical;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx",
                static_cast<unsigned long long>(hash_of(place.string())));
  out = dir / (std::string(hex) + "-" + upper_leaf(host));
  return "";
}

}  // namespace dos
