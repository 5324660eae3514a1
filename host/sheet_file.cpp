#include "host/sheet_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "host/file_pieces.h"
#include "host/host_files.h"

namespace host {
namespace fs = std::filesystem;

namespace {

// A FIFO or a device at the name must not hang the open or be written to.
int open_flags(bool create) {
  return O_RDWR | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (create ? O_CREAT : 0);
}

// Why a name that cannot be opened to write was refused: what stands
// there, or that it can only be read.
int read_only_or_why(const fs::path& p, int err, const char*& not_regular) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return err;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    not_regular = kind_words(st);
    err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  } else {
    err = EROFS;
  }
  ::close(fd);
  return err;
}

}  // namespace

int SheetFile::open(const fs::path& p, bool create) {
  close();
  not_regular_ = "";
  const int fd = ::open(p.c_str(), open_flags(create), 0666);
  if (fd < 0) {
    const int err = errno;
    if (err != EACCES && err != EROFS && err != EISDIR) return err;
    return read_only_or_why(p, err, not_regular_);
  }
  struct stat st {};
  if (const int err = regular_or_why(fd); err != 0) {
    if (::fstat(fd, &st) == 0) not_regular_ = kind_words(st);
    ::close(fd);
    return err;
  }
  // Reads and writes of a regular file wait as they should.
  ::fcntl(fd, F_SETFL, O_APPEND);
  fd_ = fd;
  return 0;
}

int SheetFile::open_same(const SheetFile& other) {
  close();
  fd_ = ::fcntl(other.fd_, F_DUPFD_CLOEXEC, 0);
  return fd_ < 0 ? errno : 0;
}

int SheetFile::open_own(const fs::path& p, bool& made) {
  close();
  not_regular_ = "";
  made = false;
  constexpr int kFlags = O_RDWR | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
  int fd = ::open(p.c_str(), kFlags);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(p.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
    made = fd >= 0;
    // Another run made it meanwhile: that one is taken.
    if (fd < 0 && errno == EEXIST) fd = ::open(p.c_str(), kFlags);
  }
  if (fd < 0) return errno;
  struct stat st {};
  if (const int err = regular_or_why(fd); err != 0) {
    if (::fstat(fd, &st) == 0) not_regular_ = kind_words(st);
    ::close(fd);
    return err;
  }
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

namespace {

// Copies [from, to) of in to the same offsets of out: in the kernel where
// it can, else through a buffer that is read into, never cleared first.
bool copy_range(int in, int out, uint64_t from, uint64_t to, int64_t shift) {
  auto off_in = static_cast<off_t>(from);
  auto off_out = static_cast<off_t>(static_cast<int64_t>(from) + shift);
  while (static_cast<uint64_t>(off_in) < to) {
    const size_t want = static_cast<size_t>(to - static_cast<uint64_t>(off_in));
    const ssize_t n = ::copy_file_range(in, &off_in, out, &off_out, want, 0);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) {
      errno = EIO;  // the file is shorter than its size said
      return false;
    }
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
    constexpr size_t kBuf = size_t{1} << 20;
    const auto buf = std::make_unique_for_overwrite<char[]>(kBuf);
    while (static_cast<uint64_t>(off_in) < to) {
      const size_t len = std::min<uint64_t>(kBuf, to - static_cast<uint64_t>(off_in));
      const ssize_t r = ::pread(in, buf.get(), len, off_in);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        if (r == 0) errno = EIO;
        return false;
      }
      if (!write_all_at(out, buf.get(), static_cast<size_t>(r), off_out)) return false;
      off_in += r;
      off_out += r;
    }
  }
  return true;
}

// The file a name leads to, its status, and the leftovers of a killed
// replace gone; false with errno set.
bool replace_target(const fs::path& name, fs::path& p, struct stat& st) {
  // A sheet reached through a link is replaced where it stands.
  std::error_code ec;
  p = fs::canonical(name, ec);
  if (ec) p = name;
  if (::stat(p.c_str(), &st) != 0) return false;
  remove_new_file_leftovers(p);
  return true;
}

// Once renamed, the new contents stand under the name for every run, so a
// directory that cannot be flushed is no failure of the replace: telling
// one would say the file is as it was when it is not.
void flush_dir_of(const fs::path& p) {
  flush_dir(p.has_parent_path() ? p.parent_path() : fs::path("."));
}

}  // namespace

int replace_beside(const fs::path& name, std::string_view bytes) {
  fs::path p;
  struct stat st {};
  if (!replace_target(name, p, st)) return errno;
  if (!write_new_file(p, bytes.data(), bytes.size(), st.st_mode & 07777, &st)) return errno;
  flush_dir_of(p);
  return 0;
}

int replace_span_beside(const fs::path& name, const SheetFile& from, uint64_t size, uint64_t begin,
                        uint64_t end, std::string_view bytes) {
  fs::path p;
  struct stat st {};
  if (!replace_target(name, p, st)) return errno;
  const int in = from.fd_;
  const auto fill = [&](int out) {
    const int64_t shift = static_cast<int64_t>(bytes.size()) - static_cast<int64_t>(end - begin);
    return copy_range(in, out, 0, begin, 0) &&
           write_all_at(out, bytes.data(), bytes.size(), static_cast<off_t>(begin)) &&
           copy_range(in, out, end, size, shift);
  };
  if (!fill_new_file(p, st.st_mode & 07777, &st, fill)) return errno;
  flush_dir_of(p);
  return 0;
}

}  // namespace host
