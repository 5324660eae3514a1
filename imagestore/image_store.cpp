/*
 * Moves image lines between the in-memory array and fixed-width records of a scratch file, so that
 * an existing image can be painted with one 20-line page in memory. fill_scratch opens the file,
 * writes every line as a record and leaves page 1 loaded; the line and page transfers after it
 * need file 6 open, until delete_scratch removes it. A page change is PARKPAGE, then a new
 * page_offset, then LOADPAGE, since both work on the page the offset names at that moment. Writes
 * pass through put_lines, which turns an error code into a RuntimeError.
 */
#include "imagestore/image_store.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/screenio.h"
#include "core/stage.h"
#include "core/text.h"
#include "fileaccess/go.h"

namespace imagestore {

using namespace core;
namespace {

constexpr int kPageLines = 20;

std::string scratch_name(const Context& c) {
  return c.image_name() + ".SCC";
}

// A record is the line's first 80 characters, blank-padded.
std::string as_record(const std::string& line) {
  return fit(line, kLineWidth);
}

// Line numbers outside 1..201 would address no record: a caller's fault,
// reported like any other run-time failure of the scratch store.
void check_line(int n) {
  if (n < 1 || n > kImageLines) throw RuntimeError(dos::kErrBadRecordNumber, kLocScratch);
}

// Lines first..first + count - 1 to their records in one write.
void put_lines(Context& c, int first, int count) {
  check_line(first);
  // Both ends in range puts the whole run in range: 20 lines from 182 end at 201 and pass, from
  // 183 they end at 202 and throw before anything is written.
  check_line(first + count - 1);
  std::vector<std::string> recs;
  recs.reserve(static_cast<size_t>(count));
  for (int n = first; n < first + count; ++n) recs.push_back(as_record(c.img.image_line[n]));
  const int err = c.dos.put_records(kScratchFile, first, recs);
  if (err != dos::kOk) throw RuntimeError(err, kLocScratch, "scratch file write");
}

void put_line(Context& c, int n) {
  put_lines(c, n, 1);
}

void empty_lines(Context& c, int first, int count) {
  for (int n = first; n < first + count; ++n) c.img.image_line[n].clear();
}

int first_on_page(const Context& c) {
  return c.img.page_offset + 1;
}

// Entries of the image end at its field_total, as the reader left it.
int loaded_total(const Context& c) {
  return std::clamp(c.img.field_total[c.image_slot()], 0, core::kMaxFields);
}

}  // namespace

bool on_page_shown(const Context& c, int n) {
  return (n - 1) / kPageLines == c.img.page_offset / kPageLines;
}

bool pages_in_scratch(const Context& c) {
  return c.img.load_mode != 1;
}

bool keeps_fields(const Context& c) {
  return c.img.load_mode != 1;
}

void keep_page_only(Context& c) {
  for (int n = 1; n <= kImageLines; ++n)
    if (!on_page_shown(c, n)) c.img.image_line[n].clear();
}

void reload_page_alone(Context& c) {
  // Edits to the page shown that were not saved are lost, as LOADPAGE overwrites those lines from
  // their records.
  keep_page_only(c);
  LOADPAGE(c);
}

void READLINE(Context& c, int n) {
  check_line(n);
  std::string rec;
  const int err = c.dos.get_record(kScratchFile, n, rec);
  if (err != dos::kOk) throw RuntimeError(err, kLocScratch, "scratch file read");
  c.img.image_line[n] = as_record(rec);
}

void WRITELINE(Context& c, int n) {
  // Written before it is emptied: if the write throws, the line still holds its text.
  put_line(c, n);
  c.img.image_line[n].clear();
}

void SAVELINE(Context& c, int n) {
  put_line(c, n);
}

void FETCHLINE(Context& c, int n) {
  if (!on_page_shown(c, n)) READLINE(c, n);
}

void PARKLINE(Context& c, int n) {
  if (!on_page_shown(c, n)) WRITELINE(c, n);
}

void PARKPAGE(Context& c) {
  put_lines(c, first_on_page(c), kPageLines);
  empty_lines(c, first_on_page(c), kPageLines);
}

void LOADPAGE(Context& c) {
  for (int i = 0; i < kPageLines; ++i) READLINE(c, first_on_page(c) + i);
}

void DROPPAGE(Context& c) {
  empty_lines(c, first_on_page(c), kPageLines);
}

void PADLINES(Context& c) {
  for (int n = 1; n <= kImageLines; ++n) {
    std::string& line = c.img.image_line[n];
    if (is_blank(line)) line.assign(kLineWidth, ' ');
  }
}

void new_image(Context& c) {
  CLEARSCREEN(c);
  c.ft.current_field = 0;
  PADLINES(c);
}

bool fill_scratch(Context& c) {
  if (c.dos.is_open(kScratchFile)) c.dos.close(kScratchFile);
  const int err = fileaccess::go(c, scratch_name(c), kScratchFile, kLineWidth, "S");
  if (err == dos::kErrPathFileAccess) return false;
  if (err != 0) throw RuntimeError(err, kLocScratch, "scratch file open");
  put_lines(c, 1, kImageLines);
  empty_lines(c, 1, kImageLines);
  c.img.page_offset = 0;
  LOADPAGE(c);

  const int total = loaded_total(c);
  int highest = 0;
  for (int k = 1; k <= total; ++k) highest = std::max<int>(highest, c.ft.field_line[k]);
  c.img.scan_limit = highest;
  c.ft.current_field = total;
  c.ft.field_count = total;
  return true;
}

void delete_scratch(Context& c) {
  // Asked before close, after which the file no longer counts as open and the delete by name would
  // run as well.
  const bool open = c.dos.is_open(kScratchFile);
  c.dos.discard(kScratchFile);
  c.dos.close(kScratchFile);
  // One closed before (the disk-error path closes every file) goes by name.
  if (!open) fileaccess::go(c, scratch_name(c), kScratchFile, kLineWidth, "K");
}

}  // namespace imagestore
