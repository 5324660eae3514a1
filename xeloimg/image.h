// An image file as xelo-img works on it: read by the designer's own reader
// over a private drive C:, held as plain values, written back through the
// designer's record sequence.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "core/field_table.h"
#include "imagefile/imagefile.h"

namespace xeloimg {

// One field as the field table holds it (texts are code page 437 bytes).
struct Field {
  std::string name, type;
  int line = 0, col = 0, len = 0;
  int sheet_col = 0;  // 1..256, 0 not chosen
  int req = 0;        // character code of the requirement letter
  std::string low, high, help;
  bool operator==(const Field&) const = default;
};

struct Image {
  int pages = 0;
  std::vector<std::string> lines;  // 20 x pages, 80 bytes each
  std::vector<Field> fields;
  bool operator==(const Image&) const = default;
};

// What the reader made of a file.
struct Loaded {
  bool read = false;  // false: the reader refused the file
  int error = 0;      // its error code then
  // Byte offset of each read of the reader; the last one failed on a refusal.
  std::vector<size_t> reads;
  int line_records = 0;  // as the header asked
  int field_base = 0;    // fields of earlier images of the set
  Image image;
};

// The designer's reader SCR over a private drive C:, one context for a set
// of images: image k's fields follow those of images 1..k-1, as in the
// designer, so a set past 256 fields is refused where it passes.
class SetReader {
 public:
  SetReader();
  ~SetReader();
  SetReader(const SetReader&) = delete;
  SetReader& operator=(const SetReader&) = delete;
  // Reads bytes as image image_number of the set, the images read in turn
  // from 1. The designer numbers images 1..6; any later one is read after
  // the one before it all the same, so its fields count with the set's.
  Loaded read(std::string_view bytes, int image_number = 1);

 private:
  struct Parts;
  std::unique_ptr<Parts> p_;
};

// Reads bytes as a lone image.
Loaded load(std::string_view bytes);

// Whether bytes look like an image file at all: a page line ("*" and a
// digit) or an older file's line count in record 2. An empty file is not.
bool looks_like_image(std::string_view bytes);

// The file the designer's writer makes of the image.
std::string file_bytes(const Image& img);

// Record number (from 1) of the byte at offset.
using imagefile::record_at;

// The field table of an image's fields, and back.
void to_table(const Image& img, core::FieldTable& t);

// The kind of a field's check, from field_low / field_high and the
// requirement, as the dialog stores them.
enum class CheckKind { kUnset, kNone, kBounds, kUnique, kList, kExternal, kRange, kStamp, kOther };
CheckKind check_kind(const Field& f);
const char* check_kind_name(CheckKind k);

// Whether a stored value begins as the bound markers do (byte 3 or 4, or is
// byte 5): the reader decodes such a value whatever the field's check.
bool bound_marked(std::string_view v);

// Code page 437 bytes as UTF-8 and back. Byte 0 is U+0000 and the control
// bytes are their graphic forms, so every byte comes back. from_utf8
// returns false at text that is not UTF-8 or a character outside the set.
std::string to_utf8(std::string_view cp437);
bool from_utf8(std::string_view utf8, std::string& cp437);

// Outside text for a message: control characters (C0, DEL, C1) and bytes
// that are not UTF-8 as escapes ("\x1b", "\u009b"), so that no name or value
// can drive the terminal the message is shown on.
std::string visible(std::string_view utf8);
// Code page 437 bytes in double quotes, made visible, cut with "»" past
// `width` characters.
std::string in_quotes(std::string_view cp437, size_t width = 80);

// Rows 1..20 of the screen as the designer's SHOWPAGE draws page `page`
// (from 1) in the default colours.
console::Screen designer_page(const Image& img, int page);

// The worksheet column as letters, "" for 0.
std::string sheet_letters(int col);

}  // namespace xeloimg
