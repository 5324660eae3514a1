// Small images for the tests: fields with their marks painted on blank
// pages, and the record-by-record edits that plant a fault in a file.
#pragma once

#include <string>
#include <vector>

#include "imagedef/check.h"
#include "xeloimg/image.h"

namespace xeloimg::testing {

using Field = FieldDef;
using Image = ImageDef;

inline char mark_for(const std::string& type) {
  return type == "N" ? '#' : type == "I" ? '!' : type == "D" ? '&' : '%';
}

// A field with no check; the test sets what it needs.
inline Field field(std::string name, std::string type, int line, int col, int len, int sheet,
                   char req = 'M') {
  Field f;
  f.name = std::move(name), f.type = std::move(type);
  f.line = line, f.col = col, f.len = len, f.sheet_col = sheet, f.req = req;
  f.check = imagedef::Check::none();
  return f;
}

// The check the field table's LOW and HIGH texts make.
inline void set_check(Field& f, const std::string& low, const std::string& high) {
  f.check = imagedef::check_of(low, high, f.req);
}

inline Field with_check(Field f, const std::string& low, const std::string& high) {
  set_check(f, low, high);
  return f;
}

// Blank pages with each field's marks at its place.
inline Image image(int pages, std::vector<Field> fields) {
  Image img;
  img.pages = pages;
  img.lines.assign(static_cast<size_t>(20 * pages), std::string(80, ' '));
  for (const Field& f : fields)
    img.lines[static_cast<size_t>(f.line - 1)].replace(
        static_cast<size_t>(f.col - 1), static_cast<size_t>(f.len),
        std::string(static_cast<size_t>(f.len), mark_for(f.type)));
  img.fields = std::move(fields);
  return img;
}

// An image with a field of every type and every check kind on two pages,
// and a line of the characters the painter can place.
inline Image every_kind() {
  std::vector<Field> fs = {
      field("NAME", "A", 2, 10, 20, 1),
      with_check(field("CUSTNO", "I", 3, 10, 6, 2), "1", "999999"),
      with_check(field("AMOUNT", "N", 4, 10, 10, 3, 'O'), "NONE", ">CUSTNO"),
      with_check(field("PRICE", "N", 4, 30, 8, 4, 'D'), "!B12", "!iv8192"),
      with_check(field("ORDERDATE", "D", 5, 10, 10, 5), "1/1/1990", "12/31/2030"),
      with_check(field("COLOUR", "A", 6, 10, 5, 6), "@LIST@", "RED  BLUE GREEN     "),
      with_check(field("CODE", "A", 7, 10, 4, 7), "@UNIQUE", ""),
      with_check(field("REGION", "A", 8, 10, 8, 8), "@VERIFY", "C:\\REGIONS.EXT"),
      with_check(field("PART", "A", 9, 10, 8, 256), "@RANGE", "PARTS"),
      with_check(field("STAMP", "D", 10, 10, 10, 9, 'S'), "3", ""),
      with_check(field("NOTE_2", "A", 25, 1, 80, 10, 'O'), "none", "!A1"),
  };
  fs[0].help = "Name of the customer";
  fs[10].help = "A note on page 2 across the whole line";
  Image img = image(2, fs);
  std::string chars;
  for (int b = 1; b < 256 && chars.size() < 80; ++b)
    if (b != 10 && b != 13 && b != 26 && (b < 32 || b > 126)) chars += static_cast<char>(b);
  img.lines[0] = chars.substr(0, 80);
  img.lines[0][0] = '\0';
  return img;
}

// The records of a file, without their line ends, and back.
inline std::vector<std::string> records(const std::string& bytes) {
  std::vector<std::string> out;
  size_t from = 0;
  while (from < bytes.size()) {
    const size_t nl = bytes.find("\r\n", from);
    out.push_back(bytes.substr(from, nl - from));
    from = nl == std::string::npos ? bytes.size() : nl + 2;
  }
  return out;
}

inline std::string join(const std::vector<std::string>& recs) {
  std::string s;
  for (const auto& r : recs) s += r + "\r\n";
  return s;
}

// The file of img with record n (from 1) replaced by text.
inline std::string with_record(const Image& img, size_t n, const std::string& text) {
  auto recs = records(file_bytes(img));
  recs.at(n - 1) = text;
  return join(recs);
}

}  // namespace xeloimg::testing
