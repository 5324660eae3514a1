#include "imagedef/imagedef.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "imagedef/convert.h"
#include "imagedef/text.h"
#include "imagedef/values.h"

namespace imagedef {
namespace {

constexpr char kEndOfFile = '\x1a';

bool is_digit(char ch) {
  return ch >= '0' && ch <= '9';
}

// The value of the text after the page line's "*": its leading numeric part
// (blanks before it, a sign, digits and points, an exponent by E or D).
double leading_value(std::string_view s) {
  size_t i = s.find_first_not_of(' ');
  if (i == std::string_view::npos) return 0;
  size_t j = i;
  if (j < s.size() && (s[j] == '-' || s[j] == '+')) ++j;
  const size_t digits_from = j;
  while (j < s.size() && (is_digit(s[j]) || s[j] == '.')) ++j;
  if (j == digits_from) return 0;
  if (j < s.size() && (s[j] == 'E' || s[j] == 'e' || s[j] == 'D' || s[j] == 'd')) {
    size_t e = j + 1;
    if (e < s.size() && (s[e] == '-' || s[e] == '+')) ++e;
    if (e < s.size() && is_digit(s[e])) {
      while (e < s.size() && is_digit(s[e])) ++e;
      std::string t(s.substr(i, e - i));
      t[j - i] = 'E';
      return std::strtod(t.c_str(), nullptr);
    }
  }
  return std::strtod(std::string(s.substr(i, j - i)).c_str(), nullptr);
}

// The records of a text file as the reader takes them: a whole line (to LF,
// a CR before it dropped), an item (to a comma or a line end) and a number
// (to a comma, a blank or a line end, the blanks after it its own). Every
// read notes where it began; the first failure stops all that follow.
class Reader {
 public:
  Reader(std::string_view data, Decoded& out) : d_(data), out_(out) {}
  bool failed() const { return out_.error.code != 0; }
  void fail(int e) {
    if (failed()) return;
    out_.error.code = e;
    out_.error.record = static_cast<int>(out_.reads.size());
  }
  bool at_end() const { return pos_ >= d_.size(); }
  size_t left() const { return at_end() ? 0 : d_.size() - pos_; }

  // The records are views into the bytes; only what is kept is copied.
  std::string_view line() {
    if (!begin()) return {};
    const size_t nl = d_.find('\n', pos_);
    const size_t end = nl == std::string_view::npos ? d_.size() : nl;
    std::string_view s = d_.substr(pos_, end - pos_);
    if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
    pos_ = nl == std::string_view::npos ? d_.size() : nl + 1;
    return s;
  }
  std::string_view item() {
    if (!begin()) return {};
    skip_blanks();
    std::string_view s;
    if (pos_ < d_.size() && d_[pos_] == '"') {
      const size_t from = ++pos_;
      while (pos_ < d_.size() && d_[pos_] != '"' && !line_end()) ++pos_;
      s = d_.substr(from, pos_ - from);
      while (pos_ < d_.size() && d_[pos_] != ',' && !line_end()) ++pos_;
    } else {
      const size_t from = pos_;
      while (pos_ < d_.size() && d_[pos_] != ',' && !line_end()) ++pos_;
      s = d_.substr(from, pos_ - from);
      while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    }
    delimiter();
    return s;
  }
  double number() {
    std::string_view s;
    number_text(s);
    return number_item_value(s);
  }
  int small_number() {
    int whole = 0;
    std::string_view s;
    if (number_text(s, &whole)) {
      if (!(whole >= -32768 && whole <= 32767)) fail(kErrOverflow);
      return failed() ? 0 : whole;
    }
    double v = number_item_value(s);
    // A whole number needs no rounding; most are.
    if (!(v > -1e9 && v < 1e9 && v == static_cast<double>(static_cast<long>(v))))
      v = std::nearbyint(v);
    if (!(v >= -32768 && v <= 32767)) fail(kErrOverflow);
    return failed() ? 0 : static_cast<int16_t>(v);
  }

 private:
  // Notes the read; false when it cannot be made.
  bool begin() {
    if (failed()) return false;
    out_.reads.push_back(pos_);
    if (at_end()) fail(kErrInputPastEnd);
    return !failed();
  }
  // The text of a number item into s, the blanks and the delimiter after
  // it taken. Given whole, a sign and up to nine digits, most numbers of a
  // file, are read on the way into it instead: true then.
  bool number_text(std::string_view& s, int* whole = nullptr) {
    if (!begin()) return false;
    skip_blanks();
    const bool read = whole && whole_number(*whole);
    if (!read) {
      const size_t from = pos_;
      while (pos_ < d_.size() && !ends_number(d_[pos_])) ++pos_;
      s = d_.substr(from, pos_ - from);
    }
    skip_blanks();
    delimiter();
    return read;
  }
  bool whole_number(int& v) {
    size_t i = pos_;
    const bool minus = i < d_.size() && d_[i] == '-';
    if (i < d_.size() && (d_[i] == '-' || d_[i] == '+')) ++i;
    const size_t from = i;
    int n = 0;
    for (; i < d_.size() && i - from < 9 && is_digit(d_[i]); ++i) n = n * 10 + (d_[i] - '0');
    if (i == from || (i < d_.size() && !ends_number(d_[i]))) return false;
    v = minus ? -n : n;
    pos_ = i;
    return true;
  }
  static bool ends_number(char ch) { return ch == ',' || ch == ' ' || ch == '\r' || ch == '\n'; }
  bool line_end() const { return pos_ < d_.size() && (d_[pos_] == '\r' || d_[pos_] == '\n'); }
  void skip_blanks() {
    while (pos_ < d_.size() && d_[pos_] == ' ') ++pos_;
  }
  void delimiter() {
    if (pos_ >= d_.size()) return;
    if (d_[pos_] == ',') {
      ++pos_;
    } else if (d_[pos_] == '\r') {
      ++pos_;
      if (pos_ < d_.size() && d_[pos_] == '\n') ++pos_;
    } else if (d_[pos_] == '\n') {
      ++pos_;
    }
  }

  std::string_view d_;
  Decoded& out_;
  size_t pos_ = 0;
};

// Records 1 and 2: the page count and the count of line records. A file of
// the older form has no "*": one page, as many lines as record 2 says.
void read_header(Reader& r, Decoded& out) {
  const std::string_view first = r.line();
  const double second = r.number();
  if (r.failed()) return;
  double lines = second;
  if (!first.empty() && first[0] == '*') {
    const double pages = std::nearbyint(leading_value(first.substr(1)));
    if (!(pages >= 0 && pages <= kMaxPages)) return r.fail(kErrSubscript);
    out.image.pages = static_cast<int>(pages);
    lines = 20.0 * pages;
  } else {
    out.image.pages = 1;
  }
  out.pages_read = true;
  if (!(lines <= kMaxLines)) return r.fail(kErrSubscript);
  out.line_records = lines < 1 ? 0 : static_cast<int>(std::floor(lines));
}

// Only a record in double quotes loses its first and last characters; any
// other record of the wrong length (a file cut inside a line, an edited
// file) is taken as it stands, so no line shifts, and the first such line
// is kept for the warning.
void read_lines(Reader& r, Decoded& out) {
  out.image.lines.reserve(static_cast<size_t>(out.line_records));
  for (int i = 1; i <= out.line_records && !r.failed(); ++i) {
    std::string_view s = r.line();
    if (r.failed()) return;
    if (s.size() != static_cast<size_t>(kLineWidth)) {
      if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
      else if (out.damaged_line == 0)
        out.damaged_line = i;
    }
    out.image.lines.push_back(fit(s, kLineWidth));
  }
}

bool position_fits(const FieldDef& f) {
  return f.line >= 1 && f.line <= 200 && f.col >= 1 && f.col <= kLineWidth && f.len >= 1 &&
         f.col + f.len - 1 <= kLineWidth && f.sheet_col >= 0 && f.sheet_col <= kMaxColumn;
}

// One field record, its first record (the type) already read. The position
// is checked, as the editor and the scan index the image lines by it.
void read_field(Reader& r, FieldDef& f, std::string_view type) {
  if (!type.empty()) f.type.push_back(type[0]);
  f.col = r.small_number();
  f.line = r.small_number();
  f.sheet_col = static_cast<int16_t>(r.small_number() + 1);
  f.len = r.small_number();
  if (!r.failed() && !position_fits(f)) return r.fail(kErrSubscript);
  // The name is the first 10 characters, blank padded: trimmed, the
  // padding goes anyway.
  const std::string_view names = r.line();
  f.name.assign(trim_view(names.substr(0, kNameWidth)));
  if (names.size() > kNameWidth) f.help.assign(trim_view(names.substr(kNameWidth)));
  const std::string_view req = r.item();
  if (!r.failed() && req.empty()) return r.fail(kErrIllegalCall);
  f.req = req.empty() ? 0 : static_cast<unsigned char>(req[0]);
  const std::string_view high = r.line();
  std::string_view low = r.line();
  if (r.failed()) return;
  // A byte 26 glued to the last record closes the file; no value ends in it.
  if (!low.empty() && low.back() == kEndOfFile && r.at_end()) low.remove_suffix(1);
  read_stored_check(low, high, f.req, f.check);
}

// Field records up to the end of the file.
void read_fields(Reader& r, Decoded& out, int room) {
  // The nine records of a field take at least 16 bytes.
  out.image.fields.reserve(std::min(static_cast<size_t>(room), r.left() / 16 + 1));
  while (!r.failed() && !r.at_end()) {
    const std::string_view type = r.item();
    if (!r.failed() && type == std::string_view(&kEndOfFile, 1) && r.at_end()) break;
    if (static_cast<int>(out.image.fields.size()) >= room) return r.fail(kErrSubscript);
    out.image.fields.emplace_back();
    read_field(r, out.image.fields.back(), type);
    out.partial_field = r.failed();
  }
}

// A number record in a buffer of its own: " 12 ", "-3 ".
class NumberForm {
 public:
  explicit NumberForm(long v) {
    char* at = buf_;
    if (v >= 0) *at++ = ' ';
    at = std::to_chars(at, buf_ + sizeof buf_ - 1, v).ptr;
    *at++ = ' ';
    size_ = static_cast<size_t>(at - buf_);
  }
  std::string_view view() const { return {buf_, size_}; }

 private:
  char buf_[24];
  size_t size_ = 0;
};

void append_number_form(std::string& out, long v) {
  out.append(NumberForm(v).view());
}

void append_line_record(std::string& out, std::string_view line) {
  const size_t from = out.size();
  out.append(line.substr(0, kLineWidth));
  out.resize(from + kLineWidth, ' ');
  const char* rec = out.data() + from;
  if (!std::memchr(rec, '\n', kLineWidth) && !std::memchr(rec, '\r', kLineWidth)) return;
  for (size_t i = from; i < out.size(); ++i)
    if (out[i] == '\n' || out[i] == '\r') out[i] = ' ';
}

void append_name_record(std::string& out, std::string_view name, std::string_view help) {
  const size_t from = out.size();
  out.append(name.substr(0, kNameWidth));
  out.resize(from + kNameWidth, ' ');
  out.append(help);
  const size_t last = out.find_last_not_of(' ');
  out.resize(last == std::string::npos || last < from ? from : last + 1);
  const size_t first = out.find_first_not_of(' ', from);
  out.erase(from, (first == std::string::npos ? out.size() : first) - from);
}

// The name record where it is the name as it stands: no help, and a
// name that fits and has no blanks at its ends, as decode leaves it.
bool name_as_it_stands(std::string_view name, std::string_view help) {
  return help.empty() && name.size() <= kNameWidth &&
         (name.empty() || (name.front() != ' ' && name.back() != ' '));
}

// An item record that reads back as it stands: a text the item reader
// would cut or trim (a blank at either end, a comma, a leading quote) is
// written quoted. The designer's own letters are never such a text.
std::string_view item_record(std::string_view v, std::string& quoted) {
  const bool plain = v.empty() || (v.front() != ' ' && v.front() != '"' && v.back() != ' ' &&
                                   v.find(',') == std::string_view::npos);
  if (plain || v.find('"') != std::string_view::npos) return v;
  quoted.assign(1, '"').append(v).push_back('"');
  return quoted;
}

// The records of the image, one at a time, to put (false from it stops
// the writing). A record the image holds as it is written is put as a
// view of it; any other is built in one scratch buffer.
template <class Put>
void write_records(const ImageDef& image, Put put) {
  const int pages = std::clamp(image.pages, 0, kMaxPages);
  const size_t count = std::min(image.fields.size(), static_cast<size_t>(kMaxFields));
  std::string out;
  out.reserve(2 * kLineWidth);
  const auto record = [&](auto&& append) {
    out.clear();
    append();
    return put(std::string_view(out));
  };
  const auto number = [&](long v) { return put(NumberForm(v).view()); };
  if (!record([&] { out += '*' + std::to_string(pages); })) return;
  if (!number(static_cast<long>(count))) return;
  for (size_t i = 0; i < kPageLines * static_cast<size_t>(pages); ++i) {
    const std::string_view line = i < image.lines.size() ? image.lines[i] : std::string_view();
    const bool as_it_stands = line.size() >= kLineWidth &&
                              !std::memchr(line.data(), '\n', kLineWidth) &&
                              !std::memchr(line.data(), '\r', kLineWidth);
    if (!(as_it_stands ? put(line.substr(0, kLineWidth))
                       : record([&] { append_line_record(out, line); })))
      return;
  }
  for (size_t k = 0; k < count; ++k) {
    const FieldDef& f = image.fields[k];
    const char req = static_cast<char>(f.req);
    std::string quoted;
    const bool whole = put(item_record(f.type, quoted)) && number(f.col) && number(f.line) &&
                       number(f.sheet_col - 1) && number(f.len) &&
                       (name_as_it_stands(f.name, f.help)
                            ? put(std::string_view(f.name))
                            : record([&] { append_name_record(out, f.name, f.help); })) &&
                       put(item_record(std::string_view(&req, 1), quoted)) && put(stored_high(f.check, out)) &&
                       put(stored_low(f.check, out));
    if (!whole) return;
  }
}

}  // namespace

int Decoded::record_at(size_t offset) const {
  const auto it = std::upper_bound(reads.begin(), reads.end(), offset);
  return std::max(1, static_cast<int>(it - reads.begin()));
}

Decoded decode(std::string_view bytes, const DecodeOptions& options) {
  if (!bytes.empty() && bytes.back() == kEndOfFile) bytes.remove_suffix(1);
  Decoded out;
  // No record is shorter than its line end.
  out.reads.reserve(bytes.size() / 8 + 8);
  Reader r(bytes, out);
  read_header(r, out);
  read_lines(r, out);
  if (!r.failed()) read_fields(r, out, std::clamp(options.field_room, 0, kMaxFields));
  return out;
}

std::vector<std::string> records(const ImageDef& image) {
  std::vector<std::string> out;
  out.reserve(2 + kPageLines * kMaxPages + kFieldRecords * image.fields.size());
  write_records(image, [&](std::string_view rec) {
    out.emplace_back(rec);
    return true;
  });
  return out;
}

std::string encode(const ImageDef& image) {
  std::string out;
  // Every line record and its line end, and a guess for the fields'.
  out.reserve(2 * 8 +
              (kLineWidth + 2) * kPageLines * static_cast<size_t>(std::max(image.pages, 0)) +
              80 * image.fields.size());
  write_records(image, [&](std::string_view rec) {
    out.append(rec);
    out += "\r\n";
    return true;
  });
  return out;
}

namespace {

// Most records are short: a loop compares them faster than the library.
bool same_bytes(const char* a, const char* b, size_t n) {
  if (n >= 32) return std::memcmp(a, b, n) == 0;
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Where a record the writer puts differs from the bytes at `at`: at is
// moved to the first byte that differs, or to the line end that does; true
// when it is the record and its line end after all. Apart, so that the
// comparison of a record as written stays short.
[[gnu::noinline]] bool settle_difference(std::string_view bytes, std::string_view rec, size_t& at) {
  const std::string_view here = bytes.substr(at);
  const size_t same = static_cast<size_t>(
      std::mismatch(here.begin(), here.end(), rec.begin(), rec.end()).first - here.begin());
  at += same;
  const bool whole = same == rec.size() && bytes.substr(at, 2) == "\r\n";
  if (whole) at += 2;
  return whole;
}

}  // namespace

size_t first_difference(std::string_view bytes, const ImageDef& image) {
  size_t at = 0;
  bool whole = true;
  write_records(image, [&](std::string_view rec) {
    const size_t n = rec.size();
    // Most records are as written: one comparison, and on.
    if (bytes.size() - at >= n + 2 && same_bytes(bytes.data() + at, rec.data(), n) &&
        bytes[at + n] == '\r' && bytes[at + n + 1] == '\n') {
      at += n + 2;
      return true;
    }
    whole = settle_difference(bytes, rec, at);
    return whole;
  });
  return whole && at == bytes.size() ? std::string_view::npos : at;
}

std::string number_form(long v) {
  std::string out;
  append_number_form(out, v);
  return out;
}

std::string name_record(const std::string& name, const std::string& help) {
  std::string out;
  append_name_record(out, name, help);
  return out;
}

std::string line_record(const std::string& line) {
  std::string out;
  append_line_record(out, line);
  return out;
}

}  // namespace imagedef
