#include "dos/sheet_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dos/host_files.h"

namespace dos {
namespace fs = std::filesystem;

namespace {

// A FIFO or a device at the name must not hang the open or be written to.
int open_flags(bool create) {
  return O_RDWR | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (create ? O_CREAT : 0);
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

int flush_dir(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int err = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  // A directory that cannot be flushed (some file systems) still holds
  // the rename.
  return err == EINVAL ? 0 : err;
}

// Owner and group as before where this user may give them, so a shared
// sheet stays the group's; the mode is set after, as chown may clear bits.
void keep_owner(int fd, const struct stat& st) {
  if (::fchown(fd, st.st_uid, st.st_gid) == 0) return;
  if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0) return;
}

}  // namespace

int SheetFile::open(const fs::path& p, bool create) {
  close();
  const int fd = ::open(p.c_str(), open_flags(create), 0666);
  if (fd < 0) return errno;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return err;
  }
  // Reads and writes of a regular file wait as they should.
  ::fcntl(fd, F_SETFL, O_APPEND);
  fd_ = fd;
  return 0;
}

void SheetFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int SheetFile::stat(FileIdentity& id, uint64_t& size) const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return errno;
  id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  size = static_cast<uint64_t>(st.st_size);
  return 0;
}

long SheetFile::read_at(uint64_t offset, char* buf, size_t size) const {
  for (;;) {
    const ssize_t n = ::pread(fd_, buf, size, static_cast<off_t>(offset));
    if (n >= 0) return n;
    if (errno != EINTR) return -errno;
  }
}

int SheetFile::append(std::string_view bytes, uint64_t size_before) {
  ssize_t n = -1;
  do {
    n = ::write(fd_, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  int err = n < 0 ? errno : static_cast<size_t>(n) < bytes.size() ? ENOSPC : 0;
  if (err == 0 && ::fdatasync(fd_) != 0) err = errno;
  if (err != 0 && n > 0) {
    // Nothing of a row that is not whole on the disk may stay.
    if (::ftruncate(fd_, static_cast<off_t>(size_before)) == 0) ::fdatasync(fd_);
  }
  return err;
}

int replace_beside(const fs::path& name, std::string_view bytes) {
  // A sheet reached through a link is replaced where it stands.
  std::error_code ec;
  fs::path p = fs::canonical(name, ec);
  if (ec) p = name;
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return errno;
  remove_new_file_leftovers(p);
  const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  // mkostemp makes a name of its own with O_EXCL: nothing planted is used.
  std::string tmp = (dir / ("." + p.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int err = 0;
  keep_owner(fd, st);
  if (::fchmod(fd, st.st_mode & 07777) != 0 || !write_all(fd, bytes) || ::fsync(fd) != 0)
    err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(tmp.c_str(), p.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(tmp.c_str());
    return err;
  }
  return flush_dir(dir);
}

}  // namespace dos
