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

namespace imagedef {
namespace {

constexpr char kEndOfFile = '\x1a';

bool is_digit(char ch) {
  return ch >= '0' && ch <= '9';
}

// The value of the text after the page line's "*": its leading numeric part
// (blanks before it, a sign, digits and points, an exponent by E or D).
double leading_value(const std::string& s) {
  size_t i = s.find_first_not_of(' ');
  if (i == std::string::npos) return 0;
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
      std::string t = s.substr(i, e - i);
      t[j - i] = 'E';
      return std::strtod(t.c_str(), nullptr);
    }
  }
  return std::strtod(s.substr(i, j - i).c_str(), nullptr);
}

size_t take_digits(const std::string& s, size_t& i, std::string& out) {
  size_t n = 0;
  for (; i < s.size() && is_digit(s[i]); ++i, ++n) out += s[i];
  return n;
}

// The value of a number item: sign, digits, point, exponent (E or D).
double number_value(const std::string& s) {
  size_t i = 0;
  std::string t;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') t += '-';
    ++i;
  }
  size_t n = take_digits(s, i, t);
  if (i < s.size() && s[i] == '.') {
    t += s[i++];
    n += take_digits(s, i, t);
  }
  if (n == 0) return 0;
  if (i < s.size() && s[i] != 0 && std::strchr("EeDd", s[i]) != nullptr) {
    size_t j = i + 1;
    std::string e = "e";
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) e += s[j++];
    if (take_digits(s, j, e) > 0) t += e;
  }
  double v = 0;
  auto res = std::from_chars(t.data(), t.data() + t.size(), v);
  return res.ec == std::errc() ? v : 0;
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

  std::string line() {
    std::string s;
    if (!begin()) return s;
    const size_t nl = d_.find('\n', pos_);
    const size_t end = nl == std::string_view::npos ? d_.size() : nl;
    s = std::string(d_.substr(pos_, end - pos_));
    if (!s.empty() && s.back() == '\r') s.pop_back();
    pos_ = nl == std::string_view::npos ? d_.size() : nl + 1;
    return s;
  }
  std::string item() {
    std::string s;
    if (!begin()) return s;
    skip_blanks();
    if (pos_ < d_.size() && d_[pos_] == '"') {
      ++pos_;
      while (pos_ < d_.size() && d_[pos_] != '"' && !line_end()) s += d_[pos_++];
      while (pos_ < d_.size() && d_[pos_] != ',' && !line_end()) ++pos_;
    } else {
      while (pos_ < d_.size() && d_[pos_] != ',' && !line_end()) s += d_[pos_++];
      while (!s.empty() && s.back() == ' ') s.pop_back();
    }
    delimiter();
    return s;
  }
  double number() {
    if (!begin()) return 0;
    skip_blanks();
    std::string s;
    while (pos_ < d_.size() && d_[pos_] != ',' && d_[pos_] != ' ' && !line_end()) s += d_[pos_++];
    skip_blanks();
    delimiter();
    return number_value(s);
  }
  int small_number() {
    const double v = std::nearbyint(number());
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
  const std::string first = r.line();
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
  for (int i = 1; i <= out.line_records && !r.failed(); ++i) {
    std::string s = r.line();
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
void read_field(Reader& r, FieldDef& f, const std::string& type) {
  f.type = type.substr(0, 1);
  f.col = r.small_number();
  f.line = r.small_number();
  f.sheet_col = static_cast<int16_t>(r.small_number() + 1);
  f.len = r.small_number();
  if (!r.failed() && !position_fits(f)) return r.fail(kErrSubscript);
  const std::string names = r.line();
  const std::string padded = names + std::string(kNameWidth, ' ');
  f.name = trim(padded.substr(0, kNameWidth));
  f.help = names.size() > kNameWidth ? trim(names.substr(kNameWidth)) : "";
  const std::string req = r.item();
  if (!r.failed() && req.empty()) return r.fail(kErrIllegalCall);
  f.req = req.empty() ? 0 : static_cast<unsigned char>(req[0]);
  const std::string high = r.line();
  std::string low = r.line();
  if (r.failed()) return;
  // A byte 26 glued to the last record closes the file; no value ends in it.
  if (!low.empty() && low.back() == kEndOfFile && r.at_end()) low.pop_back();
  f.check = stored_check(low, high, f.req);
}

// Field records up to the end of the file.
void read_fields(Reader& r, Decoded& out, int room) {
  while (!r.failed() && !r.at_end()) {
    const std::string type = r.item();
    if (!r.failed() && type == std::string(1, kEndOfFile) && r.at_end()) break;
    if (static_cast<int>(out.image.fields.size()) >= room) return r.fail(kErrSubscript);
    out.image.fields.emplace_back();
    read_field(r, out.image.fields.back(), type);
    out.partial_field = r.failed();
  }
}

std::vector<std::string> field_records(const FieldDef& f) {
  return {
      f.type,
      number_form(f.col),
      number_form(f.line),
      number_form(f.sheet_col - 1),
      number_form(f.len),
      name_record(f.name, f.help),
      std::string(1, static_cast<char>(f.req)),
      stored_high(f.check),
      stored_low(f.check),
  };
}

}  // namespace

int Decoded::record_at(size_t offset) const {
  const auto it = std::upper_bound(reads.begin(), reads.end(), offset);
  return std::max(1, static_cast<int>(it - reads.begin()));
}

Decoded decode(std::string_view bytes, const DecodeOptions& options) {
  if (!bytes.empty() && bytes.back() == kEndOfFile) bytes.remove_suffix(1);
  Decoded out;
  Reader r(bytes, out);
  read_header(r, out);
  read_lines(r, out);
  if (!r.failed()) read_fields(r, out, std::clamp(options.field_room, 0, kMaxFields));
  return out;
}

std::vector<std::string> records(const ImageDef& image) {
  const int pages = std::clamp(image.pages, 0, kMaxPages);
  const size_t count = std::min(image.fields.size(), static_cast<size_t>(kMaxFields));
  std::vector<std::string> out;
  out.reserve(2 + 20 * static_cast<size_t>(pages) + kFieldRecords * count);
  out.push_back("*" + std::to_string(pages));
  out.push_back(number_form(static_cast<long>(count)));
  for (size_t i = 0; i < 20 * static_cast<size_t>(pages); ++i)
    out.push_back(line_record(i < image.lines.size() ? image.lines[i] : std::string()));
  for (size_t k = 0; k < count; ++k)
    for (auto& rec : field_records(image.fields[k])) out.push_back(std::move(rec));
  return out;
}

std::string encode(const ImageDef& image) {
  std::string out;
  for (const auto& rec : records(image)) out += rec + "\r\n";
  return out;
}

std::string number_form(long v) {
  return (v < 0 ? "" : " ") + std::to_string(v) + " ";
}

std::string name_record(const std::string& name, const std::string& help) {
  return trim(fit(name, kNameWidth) + help);
}

std::string line_record(const std::string& line) {
  std::string rec = fit(line, kLineWidth);
  for (char& ch : rec)
    if (ch == '\n' || ch == '\r') ch = ' ';
  return rec;
}

}  // namespace imagedef
