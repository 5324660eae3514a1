#include "core/handover.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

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

bool read_block_file(const std::filesystem::path& p, Handover& out, std::string& why) {
  std::ifstream in(p, std::ios::binary);
  if (!in) {
    why = "cannot read block file " + p.string() + ": " + std::strerror(errno);
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (in.bad()) {
    why = "cannot read block file " + p.string();
    return false;
  }
  if (!Handover::parse(bytes, out, why)) {
    why = p.string() + ": " + why;
    return false;
  }
  return true;
}

bool write_block_file(const std::filesystem::path& p, const Handover& hb, std::string& why) {
  const std::vector<uint8_t> bytes = hb.serialize();
  std::string tmp = p.string() + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) {
    why = "cannot write block file " + p.string() + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (stat(p.c_str(), &st) == 0) fchmod(fd, st.st_mode & 07777);
  size_t done = 0;
  bool ok = true;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (ok && rename(tmp.c_str(), p.c_str()) != 0) ok = false;
  if (!ok) {
    why = "cannot write block file " + p.string() + ": " + std::strerror(errno);
    unlink(tmp.c_str());
  }
  return ok;
}

}  // namespace core
