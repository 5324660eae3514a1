#include "imagefile/imagefile.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/keys.h"
#include "core/screenio.h"
#include "core/stage.h"
#include "core/text.h"
#include "fileaccess/go.h"
#include "imagedef/imagedef.h"
#include "imagestore/image_store.h"

namespace imagefile {
namespace {

constexpr int kWriteFile = 1;
constexpr int kReadFile = 2;

// The image the run's tables hold: lines(i) gives the text of image line i.
template <class LineFn>
imagedef::ImageDef image_of(int pages, const core::FieldTable& t, int field_count, LineFn line) {
  imagedef::ImageDef img;
  img.pages = std::clamp(pages, 0, imagedef::kMaxPages);
  field_count = std::clamp(field_count, 0, core::kMaxFields);
  img.lines.reserve(20 * static_cast<size_t>(img.pages));
  for (int i = 1; i <= 20 * img.pages; ++i) img.lines.push_back(line(i));
  img.fields.reserve(static_cast<size_t>(field_count));
  for (int k = 1; k <= field_count; ++k) {
    imagedef::FieldDef f;
    f.type = t.field_type[k];
    f.col = t.field_col[k];
    f.line = t.field_line[k];
    f.sheet_col = t.field_sheet_col[k];
    f.len = t.field_len[k];
    f.name = t.field_name[k];
    f.help = t.field_help[k];
    f.req = t.field_req[k];
    f.check = imagedef::check_of(t.field_low[k], t.field_high[k], f.req);
    img.fields.push_back(std::move(f));
  }
  return img;
}

// The file's bytes as the open file 2 holds them. A read gives a record
// without its line end; the offsets tell which end it had. A CR closing the
// last record comes back as LF, which every read takes alike.
std::string file_bytes(dos::Dos& dos) {
  std::string bytes;
  for (std::string rec; !dos.at_eof(kReadFile);) {
    const size_t from = dos.position(kReadFile);
    if (dos.read_line(kReadFile, rec) != 0) break;
    const size_t took = dos.position(kReadFile) - from;
    bytes += rec;
    if (took >= rec.size() + 2)
      bytes += "\r\n";
    else if (took == rec.size() + 1)
      bytes += '\n';
  }
  // The open took the closing byte 26 off; decode takes one off itself.
  return bytes + '\x1a';
}

// Entry k from a decoded field.
void put_field(core::FieldTable& t, int k, const imagedef::FieldDef& f) {
  t.field_type[k] = f.type;
  t.field_col[k] = static_cast<int16_t>(f.col);
  t.field_line[k] = static_cast<int16_t>(f.line);
  t.field_sheet_col[k] = static_cast<int16_t>(f.sheet_col);
  t.field_len[k] = static_cast<int16_t>(f.len);
  t.field_name[k] = f.name;
  t.field_help[k] = f.help;
  t.field_req[k] = static_cast<int16_t>(f.req);
  t.field_low[k] = imagedef::low_text(f.check);
  t.field_high[k] = imagedef::high_text(f.check);
}

// What the decoded records hold, into the run's tables; flag 0 takes the
// lines as well.
void fill_tables(core::Context& c, const imagedef::Decoded& d, int base, bool keep_lines) {
  if (keep_lines) {
    for (auto& line : c.img.image_line) line.clear();
    for (size_t i = 0; i < d.image.lines.size(); ++i) c.img.image_line[i + 1] = d.image.lines[i];
  }
  if (d.pages_read) c.img.page_count = d.image.pages;
  c.img.damaged_line = d.damaged_line;
  for (size_t i = 0; i < d.image.fields.size(); ++i)
    put_field(c.ft, base + 1 + static_cast<int>(i), d.image.fields[i]);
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
  return imagedef::number_form(v);
}

std::string encode_bound(const std::string& value) {
  return imagedef::stored_value(value);
}

std::string decode_bound(const std::string& stored) {
  return imagedef::read_value(stored);
}

bool is_check_tag(const std::string& low) {
  return imagedef::is_tag(low);
}

bool has_bound_check(const std::string& low, int req) {
  return req != 'S' && !is_check_tag(low);
}

std::string encode_field_bound(const std::string& value, const std::string& low, int req) {
  return has_bound_check(low, req) ? encode_bound(value) : value;
}

std::vector<std::string> image_records(const std::array<std::string, core::kImageLines + 1>& lines,
                                       int pages, const core::FieldTable& t, int field_count) {
  return imagedef::records(
      image_of(pages, t, field_count, [&lines](int i) { return lines[static_cast<size_t>(i)]; }));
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
  for (const auto& rec :
       imagedef::records(image_of(c.img.used_pages, c.ft, c.ft.current_field, line))) {
    err = c.dos.write_line(fileno, rec);
    if (err != 0) break;
  }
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
    if (e == dos::kErrOutOfMemory) e = imagedef::kErrSubscript;
    if (trace) trace->error = e;
    show_failure(c, name, e);
    return false;
  }
  const std::string bytes = file_bytes(c.dos);
  c.dos.close(kReadFile);
  imagedef::Decoded d = imagedef::decode(bytes, {core::kMaxFields - base});
  // Any flag but 0 reads past the line records and keeps the lines in memory.
  fill_tables(c, d, base, flag == 0);
  if (trace) {
    trace->reads = std::move(d.reads);
    trace->line_records = d.line_records;
  }
  if (d.ok()) {
    c.img.field_total[slot] = base + static_cast<int>(d.image.fields.size());
    return true;
  }
  // Disk and device errors go back to the caller; a damaged file ends the
  // designer like a missing one.
  core::CLEARSCREEN(c);
  const int e = d.error.code;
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
