#include "host/sheet_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "host/file_pieces.h"
#include "host/host_files.h"

namespace host {
namespace fs = std::filesystem;

namespace {

// A FIFO or a device at the name must not hang the open or be written to.
int open_flags(bool create) {
  return O_RDWR | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (create ? O_CREAT : 0);
}

}  // namespace

int SheetFile::open(const fs::path& p, bool create) {
  close();
  const int fd = ::open(p.c_str(), open_flags(create), 0666);
  if (fd < 0) return errno;
  if (const int err = regular_or_why(fd); err != 0) {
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

int SheetFile::stat(HostFileId& id, uint64_t& size) const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return errno;
  id = id_of(st);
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
  if (!write_new_file(p, bytes.data(), bytes.size(), st.st_mode & 07777, &st)) return errno;
  return flush_dir(p.has_parent_path() ? p.parent_path() : fs::path("."));
}

}  // namespace host
