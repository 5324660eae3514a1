#include "xeloimg/image.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "console/cp437.h"
#include "console/keys.h"
#include "console/screen.h"
#include "console/utf8.h"
#include "core/context.h"
#include "core/text.h"
#include "dos/dos.h"
#include "host/host_files.h"
#include "imagefile/convert.h"
#include "imagefile/imagefile.h"
#include "imagefile/legend.h"

namespace xeloimg {
namespace {

constexpr int kCopyFile = 9;
constexpr int kSetImages = 6;
const char* const kDriveName = "IMAGE";
// The designer's colours as the menu program hands them over by default.
constexpr int kBackground = 1, kText = 7;

// Enter, forever: the reader's failure screen always gets its key.
class EndlessKeys : public console::KeyInput {
 public:
  console::PcKey read_key() override { return console::PcKey{13, 28}; }
};

// The first record of bytes and the second, without line ends.
std::pair<std::string_view, std::string_view> first_records(std::string_view bytes) {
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

}  // namespace

struct SetReader::Parts {
  Parts() : dir("xelo-img"), dos(dir.path(), &screen), c(screen, keys, dos) {
    c.hb.set_text(core::Item::image_name, kDriveName);
  }
  host::ScratchDir dir;
  console::Screen screen;
  EndlessKeys keys;
  dos::Dos dos;
  core::Context c;
};

SetReader::SetReader() : p_(std::make_unique<Parts>()) {}
SetReader::~SetReader() = default;

Loaded SetReader::read(std::string_view bytes, int image_number) {
  core::Context& c = p_->c;
  Loaded out;
  const std::string name = std::string(kDriveName) + ".IMG";
  if (c.dos.open_output(kCopyFile, name) != 0 || c.dos.write_text(kCopyFile, bytes) != 0) {
    c.dos.close(kCopyFile);
    out.error = dos::kErrDeviceFault;
    return out;
  }
  c.dos.close(kCopyFile);
  // Past the sixth image, the last slot starts where the set stands.
  if (image_number > kSetImages) {
    c.img.field_total[kSetImages - 1] = c.img.field_total[kSetImages];
    image_number = kSetImages;
  }
  c.hb.set_int(core::Item::image_number, static_cast<int16_t>(image_number));
  imagefile::ReadTrace trace;
  int result = 0;
  const bool went_on = imagefile::SCR(c, kDriveName, 0, result, &trace);
  out.reads = std::move(trace.reads);
  out.line_records = trace.line_records;
  const int slot = c.image_slot();
  out.field_base = c.img.field_base[slot];
  out.read = went_on && result == 0;
  if (!out.read) {
    out.error = result != 0 ? result : trace.error;
    return out;
  }
  Image& img = out.image;
  img.pages = std::max(c.img.page_count, (out.line_records + 19) / 20);
  for (int i = 1; i <= 20 * img.pages; ++i)
    img.lines.push_back(core::fit(c.img.image_line[static_cast<size_t>(i)], core::kLineWidth));
  const auto& t = c.ft;
  for (int k = out.field_base + 1; k <= c.img.field_total[slot]; ++k) {
    img.fields.push_back(Field{t.field_name[k], t.field_type[k], t.field_line[k], t.field_col[k],
                               t.field_len[k], t.field_sheet_col[k], t.field_req[k], t.field_low[k],
                               t.field_high[k], t.field_help[k]});
  }
  return out;
}

console::Screen designer_page(const Image& img, int page) {
  console::Screen screen;
  EndlessKeys keys;
  dos::Dos dos("", nullptr);  // the page touches no file
  core::Context c(screen, keys, dos);
  c.hb.set_int(core::Item::background_colour, kBackground);
  c.hb.set_int(core::Item::text_colour, kText);
  c.img.page_offset = 20 * (page - 1);
  for (int r = 1; r <= 20; ++r) {
    const size_t i = static_cast<size_t>(c.img.page_offset + r - 1);
    if (i < img.lines.size()) c.img.image_line[i + 1] = img.lines[i];
  }
  imagefile::SHOWPAGE(c);
  return screen;
}

Loaded load(std::string_view bytes) {
  SetReader r;
  return r.read(bytes, 1);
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

void to_table(const Image& img, core::FieldTable& t) {
  t.clear_all();
  const int n = std::min<int>(static_cast<int>(img.fields.size()), core::kMaxFields);
  for (int k = 1; k <= n; ++k) {
    const Field& f = img.fields[static_cast<size_t>(k - 1)];
    t.field_name[k] = f.name;
    t.field_type[k] = f.type;
    t.field_line[k] = static_cast<int16_t>(f.line);
    t.field_col[k] = static_cast<int16_t>(f.col);
    t.field_len[k] = static_cast<int16_t>(f.len);
    t.field_sheet_col[k] = static_cast<int16_t>(f.sheet_col);
    t.field_req[k] = static_cast<int16_t>(f.req);
    t.field_low[k] = f.low;
    t.field_high[k] = f.high;
    t.field_help[k] = f.help;
  }
  t.field_count = t.current_field = n;
}

std::string file_bytes(const Image& img) {
  std::array<std::string, core::kImageLines + 1> lines{};
  for (size_t i = 0; i < img.lines.size() && i < static_cast<size_t>(core::kImageLines); ++i)
    lines[i + 1] = img.lines[i];
  auto t = std::make_unique<core::FieldTable>();
  to_table(img, *t);
  std::string out;
  for (const auto& rec : imagefile::image_records(lines, img.pages, *t, t->current_field))
    out += rec + "\r\n";
  return out;
}

CheckKind check_kind(const Field& f) {
  const std::string& lo = f.low;
  const std::string& hi = f.high;
  if (f.req == 'S') return hi.empty() ? CheckKind::kStamp : CheckKind::kOther;
  if (lo == core::kNoBound && hi == core::kNoBound) return CheckKind::kNone;
  if (lo.empty() && hi.empty()) return CheckKind::kUnset;
  if (lo == "@UNIQUE" && hi.empty()) return CheckKind::kUnique;
  if (lo == "@LIST@") return CheckKind::kList;
  if (lo == "@VERIFY") return CheckKind::kExternal;
  if (lo == "@RANGE") return CheckKind::kRange;
  if (imagefile::is_check_tag(lo) || (!lo.empty() && lo[0] == '@') ||
      lo.find(core::kNoBound) != std::string::npos || hi.find(core::kNoBound) != std::string::npos)
    return CheckKind::kOther;
  return CheckKind::kBounds;
}

const char* check_kind_name(CheckKind k) {
  switch (k) {
    case CheckKind::kUnset:
      return "unset";
    case CheckKind::kNone:
      return "none";
    case CheckKind::kBounds:
      return "bounds";
    case CheckKind::kUnique:
      return "unique";
    case CheckKind::kList:
      return "list";
    case CheckKind::kExternal:
      return "external";
    case CheckKind::kRange:
      return "range";
    case CheckKind::kStamp:
      return "stamp";
    case CheckKind::kOther:
      return "other";
  }
  return "other";
}

bool bound_marked(std::string_view v) {
  return !v.empty() && (v[0] == '\x03' || v[0] == '\x04' || v == "\x05");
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
  return "\"" + visible(to_utf8(core::fit_mark(std::string(cp437), width))) + "\"";
}

std::string sheet_letters(int col) {
  return col >= 1 && col <= 256 ? imagefile::colnam(col) : "";
}

}  // namespace xeloimg
