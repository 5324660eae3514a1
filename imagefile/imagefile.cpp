#include "imagefile/imagefile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/keys.h"
#include "core/screenio.h"
#include "core/stage.h"
#include "core/text.h"
#include "fileaccess/go.h"
#include "imagefile/convert.h"
#include "imagestore/image_store.h"

namespace imagefile {
namespace {

constexpr int kWriteFile = 1;
constexpr int kReadFile = 2;
constexpr int kMaxPages = 10;
constexpr int kNameWidth = 10;
constexpr char kFieldMark = '\x03';
constexpr char kCellMark = '\x04';
constexpr char kNoneMark = '\x05';
constexpr char kEndOfFile = '\x1a';

// Read errors of a damaged file, numbered as the run-time errors they stand
// for; all are below 61, so they end in the failure screen.
constexpr int kErrIllegalCall = 5;  // a line record too short, an empty requirement
constexpr int kErrOverflow = 6;     // a number beyond 16 bits
constexpr int kErrSubscript = 9;    // more lines, pages or fields than the tables hold

const std::string kCheckTags[] = {"@UNIQUE", "@LIST@", "@VERIFY", "@RANGE", "@DISPLAY"};

// The value of the leading numeric part of a text, 0 when there is none.
double leading_value(const std::string& s) {
  size_t i = s.find_first_not_of(' ');
  if (i == std::string::npos) return 0;
  size_t j = i;
  if (j < s.size() && (s[j] == '-' || s[j] == '+')) ++j;
  const size_t digits_from = j;
  while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == '.')) ++j;
  if (j == digits_from) return 0;
  // An exponent, with E or D as the number-to-text conversion may write it.
  if (j < s.size() && (s[j] == 'E' || s[j] == 'e' || s[j] == 'D' || s[j] == 'd')) {
    size_t e = j + 1;
    if (e < s.size() && (s[e] == '-' || s[e] == '+')) ++e;
    if (e < s.size() && s[e] >= '0' && s[e] <= '9') {
      while (e < s.size() && s[e] >= '0' && s[e] <= '9') ++e;
      std::string t = s.substr(i, e - i);
      t[j - i] = 'E';
      return std::strtod(t.c_str(), nullptr);
    }
  }
  return std::strtod(s.substr(i, j - i).c_str(), nullptr);
}

// An image line as one record: exactly 80 characters. Line ends inside the
// line would split the record and shift every record after it.
std::string line_record(const std::string& line) {
  std::string rec = core::fit(line, core::kLineWidth);
  for (char& ch : rec)
    if (ch == '\n' || ch == '\r') ch = ' ';
  return rec;
}

std::vector<std::string> field_records(const core::FieldTable& t, int k) {
  const int req = t.field_req[k];
  return {
      t.field_type[k],
      number_form(t.field_col[k]),
      number_form(t.field_line[k]),
      number_form(t.field_sheet_col[k] - 1),
      number_form(t.field_len[k]),
      core::trim(core::fit(t.field_name[k], kNameWidth) + t.field_help[k]),
      std::string(1, static_cast<char>(req)),
      encode_field_bound(t.field_high[k], t.field_low[k], req),
      encode_field_bound(t.field_low[k], t.field_low[k], req),
  };
}

// Every record of an image file in order, each handed to put; line(i) gives
// the text of image line i. Counts beyond the tables would index past them;
// the file can hold no more.
template <class LineFn, class PutFn>
void emit_records(int pages, const core::FieldTable& t, int field_count, LineFn line, PutFn put) {
  pages = std::clamp(pages, 0, kMaxPages);
  field_count = std::clamp(field_count, 0, core::kMaxFields);
  put("*" + std::to_string(pages));
  put(number_form(field_count));
  for (int i = 1; i <= 20 * pages; ++i) put(line_record(line(i)));
  for (int k = 1; k <= field_count; ++k)
    for (const auto& rec : field_records(t, k)) put(rec);
}

// --- the reader ---

// One read of SCR: the file, the error that stopped it, and the record
// forms of the image file.
class ImageReader {
 public:
  ImageReader(dos::Dos& dos, ReadTrace* trace) : dos_(dos), trace_(trace) {}
  int error() const { return err_; }
  bool failed() const { return err_ != 0; }
  void fail(int e) {
    if (err_ == 0) err_ = e;
  }
  bool at_end() const { return dos_.at_eof(kReadFile); }

  std::string line() {
    std::string s;
    if (failed()) return s;
    mark();
    fail(dos_.read_line(kReadFile, s));
    return s;
  }
  std::string item() {
    std::string s;
    if (!failed()) {
      mark();
      fail(dos_.read_item(kReadFile, s));
    }
    return s;
  }
  double number() {
    double v = 0;
    if (!failed()) {
      mark();
      fail(dos_.read_number(kReadFile, v));
    }
    return v;
  }
  int16_t small_number() {
    const double v = std::nearbyint(number());
    if (!(v >= -32768 && v <= 32767)) fail(kErrOverflow);
    return failed() ? 0 : static_cast<int16_t>(v);
  }

 private:
  void mark() {
    if (trace_) trace_->reads.push_back(dos_.position(kReadFile));
  }
  dos::Dos& dos_;
  ReadTrace* trace_;
  int err_ = 0;
};

// The count of line records and the page count, from records 1 and 2.
void read_header(ImageReader& r, core::ImageModel& img, int& count) {
  const std::string first = r.line();
  const double second = r.number();
  if (r.failed()) return;
  double lines = second;
  if (!first.empty() && first[0] == '*') {
    const double pages = std::nearbyint(leading_value(first.substr(1)));
    if (!(pages >= 0 && pages <= kMaxPages)) return r.fail(kErrSubscript);
    img.page_count = static_cast<int>(pages);
    lines = 20.0 * pages;
  } else {
    img.page_count = 1;
  }
  if (!(lines <= core::kImageLines)) return r.fail(kErrSubscript);
  count = lines < 1 ? 0 : static_cast<int>(std::floor(lines));
}

// Only a record in double quotes loses its first and last characters; any
// other record of the wrong length (a file cut inside a line, an edited
// file) is taken as it stands, so no line shifts, and the first such line
// is kept for the warning.
void read_lines(ImageReader& r, core::ImageModel& img, int count, bool keep) {
  for (int i = 1; i <= count && !r.failed(); ++i) {
    std::string s = r.line();
    if (r.failed()) return;
    if (s.size() != static_cast<size_t>(core::kLineWidth)) {
      if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        s = s.substr(1, s.size() - 2);
      else if (img.damaged_line == 0)
        img.damaged_line = i;
    }
    if (keep) img.image_line[i] = core::fit(s, core::kLineWidth);
  }
}

bool position_fits(const core::FieldTable& t, int k) {
  const int line = t.field_line[k], col = t.field_col[k], len = t.field_len[k];
  const int sheet = t.field_sheet_col[k];
  return line >= 1 && line <= 200 && col >= 1 && col <= core::kLineWidth && len >= 1 &&
         col + len - 1 <= core::kLineWidth && sheet >= 0 && sheet <= 256;
}

// One field record into entry k, its first record (the type) already read.
// The position is checked, as the editor and the scan index the image lines
// by it.
void read_field(ImageReader& r, core::FieldTable& t, int k, const std::string& type) {
  t.field_type[k] = type.substr(0, 1);
  t.field_col[k] = r.small_number();
  t.field_line[k] = r.small_number();
  t.field_sheet_col[k] = static_cast<int16_t>(r.small_number() + 1);
  t.field_len[k] = r.small_number();
  if (!r.failed() && !position_fits(t, k)) return r.fail(kErrSubscript);
  const std::string names = r.line();
  const std::string padded = names + std::string(kNameWidth, ' ');
  t.field_name[k] = core::trim(padded.substr(0, kNameWidth));
  t.field_help[k] = names.size() > kNameWidth ? core::trim(names.substr(kNameWidth)) : "";
  const std::string req = r.item();
  if (!r.failed() && req.empty()) return r.fail(kErrIllegalCall);
  t.field_req[k] = req.empty() ? 0 : static_cast<unsigned char>(req[0]);
  const std::string high = r.line();
  std::string low = r.line();
  if (r.failed()) return;
  // A byte 26 glued to the last record closes the file; no value ends in it.
  if (!low.empty() && low.back() == kEndOfFile && r.at_end()) low.pop_back();
  // Every value is decoded: earlier writers put the markers on the values of
  // every check, and no value stored as it stands can begin with a marker
  // byte, as answers hold only characters 32 to 255.
  t.field_high[k] = decode_bound(high);
  t.field_low[k] = decode_bound(low);
}

// Field records up to the end of the file; returns the last entry filled.
int read_fields(ImageReader& r, core::FieldTable& t, int base) {
  int k = base;
  while (!r.failed() && !r.at_end()) {
    const std::string type = r.item();
    if (!r.failed() && type == std::string(1, kEndOfFile) && r.at_end()) break;
    if (k >= core::kMaxFields) {
      r.fail(kErrSubscript);
      break;
    }
    ++k;
    read_field(r, t, k, type);
  }
  return k;
}

void show_failure(core::Context& c, const std::string& name, int err) {
  const std::string text = "Can't open image " + name;
  core::SHOWTEXT(c, core::fit_mark(text, core::kLineWidth - 26), 10, 27);
  core::SHOWTEXT(c, "Error codes " + number_form(err) + number_form(core::kLocLoad), 11, 32);
  core::SHOWTEXT(c, "Press any key to return to Main Menu", 13, 24);
  console::GETKEY(c.keys);
  c.screen.show_cursor(false);
  core::CLEARSCREEN(c);
}

}  // namespace

std::string number_form(long v) {
  return (v < 0 ? "" : " ") + std::to_string(v) + " ";
}

std::string encode_bound(const std::string& value) {
  std::string v = value;
  if (core::upper(v) == "NONE") v = std::string(1, kNoneMark);
  if (!v.empty() && v[0] == '>') v[0] = kFieldMark;
  if (!v.empty() && v[0] == '!') {
    std::string code;
    CELCOD(v.substr(1), code);
    v = std::string(1, kCellMark) + code;
  }
  return v;
}

// A cell mark with anything but the seven digits the writer puts after it
// has no cell to name: it reads back as the bare "!".
std::string decode_bound(const std::string& stored) {
  if (stored.empty()) return stored;
  if (stored[0] == kFieldMark) return ">" + stored.substr(1);
  if (stored == std::string(1, kNoneMark)) return "NONE";
  if (stored[0] != kCellMark) return stored;
  const std::string code = stored.substr(1);
  if (code.size() != 7 || code.find_first_not_of("0123456789") != std::string::npos) return "!";
  const int col = std::stoi(code.substr(0, 3)) + 1;
  const int row = std::stoi(code.substr(3));
  return "!" + colnam(col) + std::to_string(row);
}

bool is_check_tag(const std::string& low) {
  if (low == core::kNoBound) return true;
  for (const auto& tag : kCheckTags)
    if (low == tag) return true;
  return false;
}

bool has_bound_check(const std::string& low, int req) {
  return req != 'S' && !is_check_tag(low);
}

std::string encode_field_bound(const std::string& value, const std::string& low, int req) {
  return has_bound_check(low, req) ? encode_bound(value) : value;
}

std::vector<std::string> image_records(const std::array<std::string, core::kImageLines + 1>& lines,
                                       int pages, const core::FieldTable& t, int field_count) {
  std::vector<std::string> recs;
  emit_records(
      pages, t, field_count, [&lines](int i) { return lines[static_cast<size_t>(i)]; },
      [&recs](const std::string& rec) { recs.push_back(rec); });
  return recs;
}

int write_records(core::Context& c, int fileno) {
  // With the pages in the scratch file each line is fetched for its record
  // and parked again.
  const bool paged = imagestore::pages_in_scratch(c);
  const auto line = [&c, paged](int i) {
    if (paged) imagestore::READLINE(c, i);
    std::string text = c.img.image_line[static_cast<size_t>(i)];
    if (paged) imagestore::WRITELINE(c, i);
    return text;
  };
  int err = 0;
  const auto put = [&c, fileno, &err](const std::string& rec) {
    if (err == 0) err = c.dos.write_line(fileno, rec);
  };
  emit_records(c.img.used_pages, c.ft, c.ft.current_field, line, put);
  // The records the file has gathered are written here, so a failure to
  // write them is one of the writing, never of the close.
  return err != 0 ? err : c.dos.write_out(fileno);
}

void write_image(core::Context& c) {
  const std::string name = c.image_name() + ".IMG";
  fileaccess::go(c, name, kWriteFile, 0, "O");  // a failed open fails the first write
  // The file is closed before the error goes on, so it stays as far as it
  // was written.
  if (const int e = write_records(c, kWriteFile)) {
    c.dos.close(kWriteFile);
    throw core::RuntimeError(e, core::kLocImageWrite, "Error updating image file");
  }
  c.dos.close(kWriteFile);
}

std::vector<std::string> held_records(core::Context& c) {
  std::array<std::string, core::kImageLines + 1> lines;
  const bool paged = imagestore::pages_in_scratch(c);
  int last = 0;
  for (int i = 1; i <= 200; ++i) {
    auto& line = c.img.image_line[static_cast<size_t>(i)];
    // An empty line is one parked in the scratch file, on the page shown too
    // once the save's scan has let go of the page.
    if (paged && (!imagestore::on_page_shown(c, i) || line.empty())) {
      imagestore::READLINE(c, i);
      lines[static_cast<size_t>(i)] = line;
      imagestore::WRITELINE(c, i);
    } else {
      lines[static_cast<size_t>(i)] = line;
    }
    if (!core::is_blank(lines[static_cast<size_t>(i)])) last = i;
  }
  const int pages = last == 0 ? 0 : (last - 1) / 20 + 1;
  const int count = c.ft.dialog_count > 0 ? c.ft.dialog_count : c.ft.current_field;
  return image_records(lines, pages, c.ft, count);
}

bool read_records(core::Context& c, const std::string& name, std::vector<std::string>& out) {
  out.clear();
  c.dos.close(kReadFile);
  if (fileaccess::go(c, name, kReadFile, 0, "I", kMaxImageFileBytes) != 0) return false;
  for (std::string rec; !c.dos.at_eof(kReadFile) && c.dos.read_line(kReadFile, rec) == 0;)
    out.push_back(rec);
  c.dos.close(kReadFile);
  return true;
}

bool SCR(core::Context& c, const std::string& name, int flag, int& result, ReadTrace* trace) {
  result = 0;
  const int slot = c.image_slot();
  const int base = std::clamp(slot == 1 ? 0 : c.img.field_total[slot - 1], 0, core::kMaxFields);
  c.img.field_base[slot] = base;
  c.dos.close(kReadFile);
  if (int e = fileaccess::go(c, name + ".IMG", kReadFile, 0, "I", kMaxImageFileBytes)) {
    // Larger than any image file: damaged, as one with more records than
    // the tables hold.
    if (e == dos::kErrOutOfMemory) e = kErrSubscript;
    if (trace) trace->error = e;
    show_failure(c, name, e);
    return false;
  }
  // Any flag but 0 reads past the line records and keeps the lines in memory.
  const bool keep_lines = flag == 0;
  if (keep_lines)
    for (auto& line : c.img.image_line) line.clear();
  ImageReader r(c.dos, trace);
  c.img.damaged_line = 0;
  int count = 0;
  read_header(r, c.img, count);
  if (trace) trace->line_records = count;
  read_lines(r, c.img, count, keep_lines);
  const int last = r.failed() ? base : read_fields(r, c.ft, base);
  c.dos.close(kReadFile);
  if (!r.failed()) {
    c.img.field_total[slot] = last;
    return true;
  }
  // Disk and device errors go back to the caller; a damaged file ends the
  // designer like a missing one.
  core::CLEARSCREEN(c);
  const int e = r.error();
  if (trace) trace->error = e;
  if (e == dos::kErrDiskFull || e > 68) {
    result = e;
    return true;
  }
  show_failure(c, name, e);
  return false;
}

int record_at(std::string_view bytes, size_t offset) {
  offset = std::min(offset, bytes.size());
  return 1 + static_cast<int>(
                 std::count(bytes.begin(), bytes.begin() + static_cast<long>(offset), '\n'));
}

}  // namespace imagefile
