// What an image file means, with no screen, context or drive: its pages of
// lines and its field table, and the one codec between that and the file's
// bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "imagedef/check.h"

namespace imagedef {

constexpr int kMaxPages = 10;
constexpr int kPageLines = 20;
constexpr int kMaxLines = 201;  // the line table: ten pages and a spare line
constexpr int kLineWidth = 80;
constexpr int kMaxFields = 256;
constexpr int kNameWidth = 10;
// Records of one field in the file.
constexpr int kFieldRecords = 9;

// Read errors of a damaged file, numbered as the run-time errors they stand
// for.
constexpr int kErrIllegalCall = 5;  // an empty requirement
constexpr int kErrOverflow = 6;     // a number beyond 16 bits
constexpr int kErrSubscript = 9;    // more lines, pages or fields than the tables hold
constexpr int kErrInputPastEnd = 62;

struct FieldDef {
  std::string type;   // "A", "N", "I" or "D"; as read, at most one character
  int col = 0;        // 1..80
  int line = 0;       // image line 1..200
  int sheet_col = 0;  // worksheet column 1..256, 0 not chosen
  int len = 0;
  std::string name;  // up to 10 characters
  std::string help;
  int req = 0;  // character code of M, O, D or S; 0 not chosen
  Check check;
};

struct ImageDef {
  int pages = 0;
  // The image lines from line 1, 80 characters each (in a file of the
  // older form, as many as its count said, on one page).
  std::vector<std::string> lines;
  std::vector<FieldDef> fields;
};

struct DecodeError {
  int code = 0;    // 0: the file was read to its end
  int record = 0;  // the read that failed, from 1
};

// What decode makes of a file. After an error, `image` holds what the
// records before it hold, and the field whose record failed as far as it
// was read (partial_field).
struct Decoded {
  ImageDef image;
  bool pages_read = false;  // the page line and count were read and fit
  int line_records = 0;     // the line records the header asked for
  int damaged_line = 0;     // the first line record of the wrong length, 0 none
  bool partial_field = false;
  DecodeError error;
  // The byte offset of each read, in order: each begins one record.
  std::vector<size_t> reads;

  bool ok() const { return error.code == 0; }
  // The record (from 1) whose read takes in the byte at offset.
  int record_at(size_t offset) const;
};

struct DecodeOptions {
  // Entries the field table has left for this image.
  int field_room = kMaxFields;
};

// The file's bytes (a closing byte 26 taken as the end of the file).
Decoded decode(std::string_view bytes, const DecodeOptions& options = {});
// The records, without line ends, and the file's bytes (CR LF after each).
// Pages beyond 10 and fields beyond 256 are not written.
std::vector<std::string> records(const ImageDef& image);
std::string encode(const ImageDef& image);
// The offset in bytes of the first record, or of its line end, that
// encode(image) writes otherwise, record by record with no copy of the
// whole; npos when bytes are exactly encode(image).
size_t first_difference(std::string_view bytes, const ImageDef& image);

// Number form: " 12 ", "-3 ".
std::string number_form(long v);
// Field record 6: the name padded or cut to 10 characters, the help text
// after it, blanks at both ends removed.
std::string name_record(const std::string& name, const std::string& help);
// An image line as its record: exactly 80 characters, line ends inside it
// made blanks so they cannot split the record.
std::string line_record(const std::string& line);

}  // namespace imagedef
