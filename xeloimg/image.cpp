/*
 * Turns the bytes of an image file into a Loaded and back, and converts text between code page 437
 * and UTF-8 for JSON and messages. load hands the bytes to the codec and evens the result out to
 * whole pages; file_bytes goes the other way, and first_rewritten_record needs the very bytes that
 * its Loaded came from. to_utf8 and from_utf8 share glyph as their one mapping, so text converted
 * by one comes back through the other.
 */
#include "xeloimg/image.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "console/cp437.h"
#include "console/utf8.h"
#include "core/text.h"
#include "imagedef/convert.h"

namespace xeloimg {
namespace {

// The first record of bytes and the second, without line ends.
std::pair<std::string_view, std::string_view> first_records(std::string_view bytes) {
  // Each call moves from past the record it returns. At the end from equals the size, so a further
  // call gives an empty record.
  auto next = [&bytes](size_t& from) {
    const size_t nl = bytes.find('\n', from);
    std::string_view rec = bytes.substr(from, nl == std::string_view::npos ? nl : nl - from);
    from = nl == std::string_view::npos ? bytes.size() : nl + 1;
    if (!rec.empty() && rec.back() == '\r') rec.remove_suffix(1);
    return rec;
  };
  size_t at = 0;
  const std::string_view one = next(at);
  return {one, next(at)};
}

bool is_digit(char ch) {
  return ch >= '0' && ch <= '9';
}

char32_t glyph(uint8_t byte) {
  return byte == 0 ? U'\0' : console::cp437_to_unicode(byte);
}

// Unicode -> byte for every byte's character, sorted for a binary search.
using Inverse = std::array<std::pair<char32_t, uint8_t>, 256>;
Inverse make_inverse() {
  Inverse inv{};
  for (int b = 0; b < 256; ++b) inv[b] = {glyph(static_cast<uint8_t>(b)), static_cast<uint8_t>(b)};
  std::sort(inv.begin(), inv.end());
  return inv;
}

// The designer shows and writes whole pages: the lines an older file's
// count left short of a page are blank, and a line past the tenth page (the
// table's spare one) is on none.
void whole_pages(ImageDef& img) {
  // Rounds up: 21 lines give (21 + 19) / 20 = 2 pages, and the resize below then adds 19 lines.
  const int filled =
      (static_cast<int>(img.lines.size()) + imagedef::kPageLines - 1) / imagedef::kPageLines;
  img.pages = std::min(std::max(img.pages, filled), imagedef::kMaxPages);
  img.lines.resize(static_cast<size_t>(imagedef::kPageLines * img.pages));
  for (auto& line : img.lines) line.resize(imagedef::kLineWidth, ' ');
}

}  // namespace

Loaded load(std::string_view bytes, int field_base) {
  Loaded out;
  out.field_base = std::clamp(field_base, 0, imagedef::kMaxFields);
  out.decoded = imagedef::decode(bytes, {imagedef::kMaxFields - out.field_base});
  if (out.read()) {
    out.image = std::move(out.decoded.image);
    // decoded stays in use for its error and for record_at, so just its image is emptied after the
    // move.
    out.decoded.image = {};
    whole_pages(out.image);
  }
  return out;
}

bool looks_like_image(std::string_view bytes) {
  if (bytes.empty()) return false;
  const auto [one, two] = first_records(bytes);
  if (!one.empty() && one[0] == '*') {
    const size_t d = one.find_first_not_of(' ', 1);
    return d != std::string_view::npos && is_digit(one[d]);
  }
  const std::string count = core::trim(two);
  return !count.empty() && std::all_of(count.begin(), count.end(), is_digit);
}

std::string file_bytes(const ImageDef& img) {
  return imagedef::encode(img);
}

int first_rewritten_record(std::string_view bytes, const Loaded& l) {
  const size_t at = imagedef::first_difference(bytes, l.image);
  if (at == std::string_view::npos) return 0;
  // A difference at or past the end, as when the rewritten file is longer, is counted to the last
  // byte's record.
  return l.decoded.record_at(std::min(at, bytes.empty() ? 0 : bytes.size() - 1));
}

std::string to_utf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char ch : cp437) console::append_utf8(out, glyph(static_cast<uint8_t>(ch)));
  return out;
}

bool from_utf8(std::string_view s, std::string& cp437) {
  static const Inverse inv = make_inverse();
  cp437.clear();
  for (size_t i = 0; i < s.size();) {
    char32_t u = 0;
    if (!console::next_utf8(s, i, u)) return false;
    // 0 is the lowest byte a character can be paired with, so the search lands on the first pair
    // for u if there is one.
    const auto it = std::lower_bound(inv.begin(), inv.end(), std::pair<char32_t, uint8_t>{u, 0});
    if (it == inv.end() || it->first != u) return false;
    cp437 += static_cast<char>(it->second);
  }
  return true;
}

std::string visible(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  char buf[8];
  for (size_t i = 0; i < s.size();) {
    const size_t from = i;
    char32_t u = 0;
    if (!console::next_utf8(s, i, u)) {
      // Relies on a failed next_utf8 leaving i at the bad byte; that one byte is escaped and the
      // scan goes on after it.
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(s[i]));
      out += buf;
      ++i;
    } else if (u < 0x20 || u == 0x7F) {
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(u));
      out += buf;
    } else if (u >= 0x80 && u <= 0x9F) {
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(u));
      out += buf;
    } else {
      out.append(s.substr(from, i - from));
    }
  }
  return out;
}

std::string in_quotes(std::string_view cp437, size_t width) {
  // The cut comes first, while one byte is one character; an escape, as for byte 0, can then make
  // the result longer than width.
  return "\"" + visible(to_utf8(core::fit_mark(std::string(cp437), width))) + "\"";
}

std::string sheet_letters(int col) {
  return col >= 1 && col <= imagedef::kMaxColumn ? imagedef::colnam(col) : "";
}

}  // namespace xeloimg
