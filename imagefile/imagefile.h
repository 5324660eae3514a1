// The image file ".IMG" in the run: the writer, and the reader SCR, which
// reads the file through GO and fills the tables from imagedef's codec. The
// stored forms below are imagedef's, under the names the callers know.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"

namespace imagefile {

// No image file the designer writes comes near this: ten pages and 256
// fields with their longest values are under 100 KB. A larger file is
// refused as a damaged one before it is read.
constexpr size_t kMaxImageFileBytes = size_t{1} << 20;

// Number form: " 12 ", "-3 ".
std::string number_form(long v);
// Bound markers of HIGH / LOW values, as stored and as read back. The
// reader decodes every stored value, whatever the check, so files written
// with the markers on every value read as they always did.
std::string encode_bound(const std::string& value);
std::string decode_bound(const std::string& stored);

// The markers belong to bound checks only: a list, file or range name, a tag
// or a stamp kind is stored as it stands, so it reads back unchanged.
// True for the check tags of field_low and the no-bound marker
// (imagedef::is_tag).
bool is_check_tag(const std::string& low);
// Whether a field with this field_low and requirement code has bound values.
bool has_bound_check(const std::string& low, int req);
// field_high or field_low of a field as stored: encode_bound for a bound
// check, unchanged otherwise.
std::string encode_field_bound(const std::string& value, const std::string& low, int req);

// The records of an image file, without line ends: the page line, the count,
// 20 x pages lines, nine records a field (fields 1..field_count of `t`).
std::vector<std::string> image_records(const std::array<std::string, core::kImageLines + 1>& lines,
                                       int pages, const core::FieldTable& t, int field_count);

// The records of the image (the image lines, fetched from the scratch file
// when the pages are there, used_pages and fields 1..current_field) to the
// open file `fileno`, all of them written out to it by the return; 0, or the
// error of the first write that failed (the records after it are not
// written).
int write_records(core::Context& c, int fileno);

// Saving steps 3-6: writes image_name + ".IMG" as file 1 from the image lines
// (through write_records), used_pages and fields
// 1..current_field, then closes file 1. A failed write closes the file and
// throws core::RuntimeError at the image-write location. Bytes 10 and 13 in
// an image line are written as blanks, so they cannot split its record.
void write_image(core::Context& c);

// What the run holds, as the records of an image file: every line (those
// parked in the scratch file read and parked again, the page shown as it
// stands), the pages up to the last line with text, fields
// 1..current_field. Scratch file failures throw core::RuntimeError.
std::vector<std::string> held_records(core::Context& c);
// The records of a text file `name` (file 2), without line ends; false when
// it cannot be opened.
bool read_records(core::Context& c, const std::string& name, std::vector<std::string>& out);

// Reads name + ".IMG" (file 2); flag 0 reads the lines as well as the
// fields, any other flag leaves the image lines as they are. Image numbers
// outside 1..6 count as 1. A damaged file (a record cut short, more lines,
// pages or fields than the tables hold, a field outside the image) gets the
// failure screen. Returns false when the designer must go
// back to the menu program (the failure screen has been shown and a key
// read); result holds 0 or the error code returned to the caller.
// trace, for tools that report on a file record by record: the byte offset
// at which each read began, in order, and the count of line records the
// header asked for. After a refusal the last offset is the read that failed,
// and error holds the code the failure screen shows.
struct ReadTrace {
  std::vector<size_t> reads;
  int line_records = 0;
  int error = 0;
};
bool SCR(core::Context& c, const std::string& name, int flag, int& result,
         ReadTrace* trace = nullptr);
// The record number (from 1) of the byte at offset of an image file's
// bytes, as a trace's offsets are named in messages.
int record_at(std::string_view bytes, size_t offset);

}  // namespace imagefile
