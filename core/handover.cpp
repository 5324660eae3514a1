/*
 * Holds the hand-over block as raw bytes and moves it between memory and its file. Numbers are
 * read and written in place, while changed texts wait in changed_ until serialize appends them
 * behind the block and points their items at them. Reading goes through parse, which checks the
 * size and the text items before a Handover takes the bytes over. The colour functions at the end
 * convert between a comma-separated list, a Colours value and the block's number items.
 */
#include "core/handover.h"

#include <charconv>
#include <cstring>

#include "core/text.h"
#include "host/host_files.h"

namespace core {
namespace {

// The items parse checks as texts: each is two 16-bit words, the start offset and then the byte
// count. A further text item needs an entry here to have its range checked on loading.
constexpr Item kTextItems[] = {Item::answer_queue, Item::data_path, Item::home_path,
                               Item::printer_device, Item::image_name};

// Low byte first, whatever the host's byte order: the bytes 34 12 (hex) give 0x1234.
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
    // An empty text passes whatever its start says. The sum is taken in size_t, so two 16-bit
    // values cannot wrap round to a small one.
    if (count > 0 && start + count > bytes.size()) {
      why = "text item at offset " + std::to_string(off) + " points outside the file (" +
            std::to_string(start) + "+" + std::to_string(count) + " > " +
            std::to_string(bytes.size()) + ")";
      return false;
    }
  }
  // Reached only after every check, so a refused block leaves out as it was; pending texts of the
  // old block are dropped.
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
  // Setting a text back to what the block already holds cancels the pending change, so serialize
  // appends nothing for it.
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
    // With start at 65530, a text of 10 bytes would end at 65540, so 5 bytes are kept. When
    // nothing fits, start and count both become 0, which stored_text reads as an empty text.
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

}  // namespace

// A directory, a FIFO or a device is refused, never read from or waited on.
bool read_block_file(const std::filesystem::path& p, Handover& out, std::string& why) {
  std::vector<uint8_t> bytes;
  const host::ReadEnd end = host::read_regular_file(p, bytes, kMaxBlockFileBytes);
  if (end.err) {
    why = failure("read", p, end.err);
    return false;
  }
  if (end.not_regular) {
    why = "cannot read block file " + p.string() + ": not a regular file";
    return false;
  }
  if (end.too_large) {
    why = p.string() + ": block file is larger than the " + std::to_string(kMaxBlockFileBytes) +
          " bytes its text items can reach";
    return false;
  }
  if (!Handover::parse(bytes, out, why)) {
    why = p.string() + ": " + why;
    return false;
  }
  return true;
}

bool write_block_file(const std::filesystem::path& p, const Handover& hb, std::string& why) {
  const int err = host::replace_file(p, hb.serialize());
  if (err == 0) return true;
  why = failure("write", p, err);
  return false;
}

bool parse_colours(const std::string& s, Colours& c) {
  int* parts[] = {&c.background, &c.text, &c.highlight, &c.error, &c.prompt};
  size_t start = 0;
  for (size_t i = 0; i < 5; ++i) {
    size_t comma = s.find(',', start);
    // The first four numbers must be followed by a comma and the fifth must not, so both "1,2,3"
    // and a list of six are refused. "1,7,15,4,3" sets background 1, text 7, highlight 15, error 4
    // and prompt 3. Numbers before a failing one are already stored in c, so c has meaning only
    // when the result is true.
    if ((i < 4) != (comma != std::string::npos)) return false;
    if (comma == std::string::npos) comma = s.size();
    if (!parse_int(std::string_view(s).substr(start, comma - start), *parts[i])) return false;
    if (*parts[i] < 0 || *parts[i] > 15) return false;
    start = comma + 1;
  }
  return true;
}

Colours get_colours(const Handover& hb) {
  // The values are the block's words as stored, without the masking to four bits that
  // Context::colour applies.
  return {hb.get_int(Item::background_colour), hb.get_int(Item::text_colour),
          hb.get_int(Item::highlight_colour), hb.get_int(Item::error_colour),
          hb.get_int(Item::prompt_colour)};
}

void set_colours(Handover& hb, const Colours& c) {
  hb.set_int(Item::background_colour, static_cast<int16_t>(c.background));
  hb.set_int(Item::text_colour, static_cast<int16_t>(c.text));
  hb.set_int(Item::highlight_colour, static_cast<int16_t>(c.highlight));
  hb.set_int(Item::error_colour, static_cast<int16_t>(c.error));
  hb.set_int(Item::prompt_colour, static_cast<int16_t>(c.prompt));
}

}  // namespace core
