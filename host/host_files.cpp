#include "host/host_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "host/file_pieces.h"

namespace host {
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

// Takes back what was written past the old end when the tail could not be
// written whole; errno stays that of the failure.
void undo_tail(int fd, size_t old_size) {
  const int err = errno;
  const int undone = ::ftruncate(fd, static_cast<off_t>(old_size));
  (void)undone;  // nothing more can be done on a disk that refuses it
  errno = err;
}

// The old file rewritten where it stands, for a full or renaming-refusing
// disk. What goes past the old end is written first and taken back on a
// failure; only then is the head overwritten, which needs no new space, so
// a failure leaves the old contents as they were.
bool rewrite_in_place(const fs::path& p, const std::vector<uint8_t>& bytes) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok) errno = EINVAL;
  const size_t old_size = ok ? static_cast<size_t>(st.st_size) : 0;
  const size_t head = std::min(old_size, bytes.size());
  if (ok && bytes.size() > head) {
    ok = write_all_at(fd, bytes.data() + head, bytes.size() - head, static_cast<off_t>(head)) &&
         ::fsync(fd) == 0;
    if (!ok) undo_tail(fd, old_size);
  }
  if (ok) ok = write_all_at(fd, bytes.data(), head, 0);
  if (ok && old_size > bytes.size()) ok = ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
  if (ok) ok = ::fsync(fd) == 0;
  const int err = errno;
  if (::close(fd) != 0 && ok) return false;
  errno = err;
  return ok;
}

// Opens p for reading without blocking on a named pipe or a device, and
// tells what it is before a byte is read.
ReadEnd open_for_reading(const fs::path& p, Fd& f, struct stat& st) {
  f.fd = ::open(p.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (f.fd < 0) return {errno, false};
  if (::fstat(f.fd, &st) != 0) return {errno, false};
  return {0, !S_ISREG(st.st_mode)};
}

// Appends what is left to read of fd to bytes, up to limit and one byte
// more; 0 or the errno of a failed read.
template <class Bytes>
int read_rest(int fd, Bytes& bytes, size_t limit) {
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    bytes.insert(bytes.end(), buf, buf + n);
    if (bytes.size() > limit) return 0;
  }
}

}  // namespace

// Writes all of size bytes at offset; false with errno set on a failure.
bool write_all_at(int fd, const void* data, size_t size, off_t offset) {
  const auto* d = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, d + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool write_all(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

HostFileId id_of(const struct stat& st) {
  return HostFileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

int regular_or_why(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if (S_ISREG(st.st_mode)) return 0;
  return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
}

const char* kind_words(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return "a directory";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return S_ISREG(st.st_mode) ? "a regular file" : "not a file";
}

std::string beside_template(const fs::path& p) {
  const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  return (dir / ("." + p.filename().string() + ".XXXXXX")).string();
}

bool is_beside_name(std::string_view n, std::string_view of, bool any_case) {
  constexpr size_t kRandom = 6;
  if (n.size() != of.size() + 2 + kRandom || n[0] != '.' || n[of.size() + 1] != '.') return false;
  const std::string_view leaf = n.substr(1, of.size());
  if (any_case ? upper(leaf) != upper(of) : leaf != of) return false;
  return std::all_of(n.begin() + static_cast<long>(of.size() + 2), n.end(),
                     [](unsigned char ch) { return std::isalnum(ch) != 0; });
}

namespace {

// Owner and group as before where this user may give them, so a shared
// file stays the group's; the mode is set after, as chown may clear bits.
void keep_owner(int fd, const struct stat& st) {
  if (::fchown(fd, st.st_uid, st.st_gid) == 0) return;
  if (::fchown(fd, static_cast<uid_t>(-1), st.st_gid) == 0) return;
}

}  // namespace

bool write_new_file(const fs::path& p, const void* data, size_t size, mode_t mode,
                    const struct stat* owner) {
  return fill_new_file(p, mode, owner,
                       [data, size](int fd) { return write_all_at(fd, data, size, 0); });
}

bool fill_new_file(const fs::path& p, mode_t mode, const struct stat* owner,
                   const std::function<bool(int fd)>& fill) {
  std::string tmp = beside_template(p);
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  if (owner) keep_owner(fd, *owner);
  bool ok = ::fchmod(fd, mode) == 0 && fill(fd) && ::fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(tmp.c_str(), p.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) ::unlink(tmp.c_str());
  errno = ok ? 0 : (err ? err : EIO);
  return ok;
}

int flush_dir(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  // Some file systems cannot flush a directory and say so with EINVAL.
  const int err = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
  ::close(fd);
  return err;
}

std::string read_host_file(const fs::path& p, std::string& bytes, size_t limit, HostFileId* id) {
  bytes.clear();
  Fd f{-1};
  struct stat st {};
  const ReadEnd opened = open_for_reading(p, f, st);
  if (opened.err) return errno_text(opened.err);
  if (id) *id = id_of(st);
  if (S_ISDIR(st.st_mode)) return "is a directory";
  if (opened.not_regular) return "is not a regular file";
  const std::string too_large = "larger than " + std::to_string(limit) + " bytes";
  if (static_cast<unsigned long long>(st.st_size) > limit) return too_large;
  const int err = read_rest(f.fd, bytes, limit);
  if (err == 0 && bytes.size() <= limit) return "";
  bytes.clear();
  return err ? errno_text(err) : too_large;
}

ReadEnd read_regular_file(const fs::path& p, std::vector<uint8_t>& bytes, size_t limit) {
  bytes.clear();
  Fd f{-1};
  struct stat st {};
  ReadEnd end = open_for_reading(p, f, st);
  if (end.ok() && static_cast<unsigned long long>(st.st_size) > limit) end.too_large = true;
  if (end.ok()) end.err = read_rest(f.fd, bytes, limit);
  if (end.ok() && bytes.size() > limit) end.too_large = true;
  if (!end.ok()) bytes.clear();
  return end;
}

int replace_file(const fs::path& p, const std::vector<uint8_t>& bytes) {
  // The old file's mode where there is one, else private.
  struct stat st {};
  const mode_t mode = ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0600;
  if (write_new_file(p, bytes.data(), bytes.size(), mode)) return 0;
  const int first = errno;
  return rewrite_in_place(p, bytes) ? 0 : first;
}

void remove_new_file_leftovers(const fs::path& p) {
  const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  const std::string leaf = p.filename().string();
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!is_beside_name(it->path().filename().string(), leaf, false)) continue;
    std::error_code sec;
    const fs::file_type t = it->symlink_status(sec).type();
    if (t == fs::file_type::regular || t == fs::file_type::symlink) ::unlink(it->path().c_str());
  }
}

bool is_lone_regular_file(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
}

bool host_file_exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

bool is_regular_host_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

std::optional<std::chrono::system_clock::time_point> last_written(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return std::nullopt;
  const auto since_epoch =
      std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(since_epoch));
}

std::string private_dir(const fs::path& d, bool create) {
  if (create && ::mkdir(d.c_str(), 0700) != 0 && errno != EEXIST)
    return "cannot create " + d.string() + ": " + errno_text(errno);
  struct stat st {};
  if (::lstat(d.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 077) != 0)
    return d.string() + " is not a private directory of this user";
  return "";
}

namespace {

std::string write_beside(const fs::path& p, std::string_view bytes, mode_t mode) {
  return write_new_file(p, bytes.data(), bytes.size(), mode) ? "" : errno_text(errno);
}

// A device or a FIFO written where it stands: never created, truncated or
// replaced. What was opened is checked again, as the name may have changed
// hands since it was looked at.
std::string write_into(const fs::path& p, std::string_view bytes, const HostFileId* not_over) {
  Fd f{::open(p.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC)};
  struct stat st {};
  if (f.fd < 0 || ::fstat(f.fd, &st) != 0) return errno_text(errno);
  if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode)) return "changed while it was opened";
  if (not_over && id_of(st) == *not_over) return "it is the input file";
  if (!write_all(f.fd, bytes)) return errno_text(errno);
  const int fd = f.fd;
  f.fd = -1;
  return ::close(fd) == 0 ? "" : errno_text(errno);
}

}  // namespace

std::string write_host_file(const fs::path& p, std::string_view bytes, const HostFileId* not_over) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) {
    if (errno != ENOENT) return errno_text(errno);
    struct stat link {};
    if (::lstat(p.c_str(), &link) == 0) return "a symbolic link to a file that does not exist";
    return write_beside(p, bytes, new_file_mode());
  }
  if (not_over && id_of(st) == *not_over) return "it is the input file";
  if (S_ISDIR(st.st_mode)) return "is a directory";
  if (S_ISREG(st.st_mode)) {
    std::error_code ec;
    // Through a link, the file it leads to is replaced; the link stays.
    const fs::path target = fs::is_symlink(p, ec) ? fs::canonical(p, ec) : p;
    if (ec) return ec.message();
    return write_beside(target, bytes, st.st_mode & 0777);
  }
  if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return write_into(p, bytes, not_over);
  return "is not a regular file, a character device or a FIFO";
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

}  // namespace host
