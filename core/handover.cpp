#include "core/handover.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace core {
namespace {

constexpr Item kTextItems[] = {Item::answer_queue, Item::data_path, Item::home_path,
                               Item::printer_device, Item::image_name};

uint16_t get_u16(const std::vector<uint8_t>& b, size_t off) {
  return static_cast<uint16_t>(b[off] | (b[off + 1] << 8));
}
void put_u16(std::vector<uint8_t>& b, size_t off, uint16_t v) {
  b[off] = static_cast<uint8_t>(v & 0xFF);
  b[off + 1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

Handover::Handover() : bytes_(kBlockSize, 0) {}

bool Handover::parse(const std::vector<uint8_t>& bytes, Handover& out, std::string& why) {
  if (bytes.size() < kBlockSize) {
    why = "block file is " + std::to_string(bytes.size()) + " bytes, shorter than the " +
          std::to_string(kBlockSize) + "-byte block";
    return false;
  }
  for (Item it : kTextItems) {
    const auto off = static_cast<size_t>(it);
    const size_t start = get_u16(bytes, off), count = get_u16(bytes, off + 2);
    if (count > 0 && start + count > bytes.size()) {
      why = "text item at offset " + std::to_string(off) + " points outside the file (" +
            std::to_string(start) + "+" + std::to_string(count) + " > " +
            std::to_string(bytes.size()) + ")";
      return false;
    }
  }
  out.bytes_ = bytes;
  out.changed_.clear();
  return true;
}

int16_t Handover::get_int(Item it) const {
  return static_cast<int16_t>(get_u16(bytes_, static_cast<size_t>(it)));
}

void Handover::set_int(Item it, int16_t v) {
  put_u16(bytes_, static_cast<size_t>(it), static_cast<uint16_t>(v));
}

std::string Handover::stored_text(Item it) const {
  const auto off = static_cast<size_t>(it);
  const size_t start = get_u16(bytes_, off), count = get_u16(bytes_, off + 2);
  if (count == 0 || start + count > bytes_.size()) return {};
  return std::string(bytes_.begin() + static_cast<long>(start),
                     bytes_.begin() + static_cast<long>(start + count));
}

std::string Handover::get_text(Item it) const {
  auto f = changed_.find(static_cast<uint16_t>(it));
  return f != changed_.end() ? f->second : stored_text(it);
}

void Handover::set_text(Item it, const std::string& v) {
  if (v == stored_text(it)) {
    changed_.erase(static_cast<uint16_t>(it));
    return;
  }
  changed_[static_cast<uint16_t>(it)] = v;
}

std::vector<uint8_t> Handover::serialize() const {
  std::vector<uint8_t> out = bytes_;
  for (const auto& [off, text] : changed_) {
    // Offsets and counts are 16-bit: a text that cannot be reached is cut.
    const size_t start = out.size();
    size_t count = text.size();
    if (start > 0xFFFF) count = 0;
    if (start + count > 0xFFFF) count = start > 0xFFFF ? 0 : 0xFFFF - start;
    out.insert(out.end(), text.begin(), text.begin() + static_cast<long>(count));
    put_u16(out, off, static_cast<uint16_t>(count ? start : 0));
    put_u16(out, off + 2, static_cast<uint16_t>(count));
  }
  return out;
}

namespace {

std::string failure(const char* what, const std::filesystem::path& p, int err) {
  return std::string("cannot ") + what + " block file " + p.string() + ": " + std::strerror(err);
}

// Writes all of bytes at offset; false with errno set on a failure.
bool write_all_at(int fd, const uint8_t* data, size_t size, off_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// A new file beside the old, renamed over it: the old block stays whole
// until the new one is on the disk.
bool write_new_file(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::string tmp = p.string() + ".XXXXXX";
  const int fd = mkstemp(tmp.data());
  if (fd < 0) return false;
  struct stat st {};
  if (stat(p.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
  bool ok = write_all_at(fd, bytes.data(), bytes.size(), 0) && fsync(fd) == 0;
  int err = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && rename(tmp.c_str(), p.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) unlink(tmp.c_str());
  errno = err;
  return ok;
}

// The old file rewritten where it stands, for a full or renaming-refusing
// disk. What goes past the old end is written first and taken back on a
// failure; only then is the block overwritten, which needs no new space, so
// a failure leaves the old block as it was.
bool rewrite_in_place(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  const int fd = open(p.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok) errno = EINVAL;
  const size_t old_size = ok ? static_cast<size_t>(st.st_size) : 0;
  const size_t head = std::min(old_size, bytes.size());
  if (ok && bytes.size() > head) {
    ok = write_all_at(fd, bytes.data() + head, bytes.size() - head, static_cast<off_t>(head)) &&
         fsync(fd) == 0;
    if (!ok) {
      const int err = errno;
      const int undone = ftruncate(fd, static_cast<off_t>(old_size));
      (void)undone;  // nothing more can be done on a disk that refuses it
      errno = err;
    }
  }
  if (ok) ok = write_all_at(fd, bytes.data(), head, 0);
  if (ok && old_size > bytes.size()) ok = ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
  if (ok) ok = fsync(fd) == 0;
  const int err = errno;
  if (close(fd) != 0 && ok) return false;
  errno = err;
  return ok;
}

}  // namespace

// Opened without blocking and checked to be a regular file before a byte
// is read: a directory, a FIFO or a device is refused like a missing file.
bool read_block_file(const std::filesystem::path& p, Handover& out, std::string& why) {
  const int fd = open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = failure("read", p, errno);
    return false;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "cannot read block file " + p.string() + ": not a regular file";
    close(fd);
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t buf[4096];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = failure("read", p, errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buf, buf + n);
  }
  close(fd);
  if (!Handover::parse(bytes, out, why)) {
    why = p.string() + ": " + why;
    return false;
  }
  return true;
}

bool write_block_file(const std::filesystem::path& p, const Handover& hb, std::string& why) {
  const std::vector<uint8_t> bytes = hb.serialize();
  if (write_new_file(p, bytes)) return true;
  const int first = errno;
  if (rewrite_in_place(p, bytes)) return true;
  why = failure("write", p, first);
  return false;
}

}  // namespace core
