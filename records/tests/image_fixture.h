// Field definitions for the tests, written as a field a line.
#pragma once

#include <string>
#include <vector>

#include "imagedef/check.h"
#include "imagedef/convert.h"
#include "imagedef/imagedef.h"

namespace records::testing {

struct FieldDef {
  std::string name, type;
  int line, col, len;
  std::string column;  // worksheet column letters
  char req;
  std::string low = imagedef::kNoCheck, high = imagedef::kNoCheck;  // as the reader leaves them
  std::string help = "";
};

// The checks as the reader leaves them in field_low / field_high.
inline FieldDef bounds(FieldDef f, std::string lo, std::string hi) {
  f.low = std::move(lo), f.high = std::move(hi);
  return f;
}
inline FieldDef unique(FieldDef f) {
  f.low = "@UNIQUE", f.high = "";
  return f;
}
inline FieldDef list(FieldDef f, const std::vector<std::string>& entries) {
  f.low = "@LIST@", f.high.clear();
  for (const auto& e : entries) {
    std::string slot = e;
    slot.resize(static_cast<size_t>(f.len), ' ');
    f.high += slot;
  }
  f.high += std::string(static_cast<size_t>(f.len), ' ');
  return f;
}
inline FieldDef external(FieldDef f, std::string file) {
  f.low = "@VERIFY", f.high = std::move(file);
  return f;
}
inline FieldDef range(FieldDef f, std::string name) {
  f.low = "@RANGE", f.high = std::move(name);
  return f;
}
inline FieldDef stamp(FieldDef f, int kind) {
  f.req = 'S', f.low = std::to_string(kind), f.high = "";
  return f;
}

inline std::vector<imagedef::FieldDef> defs_of(const std::vector<FieldDef>& defs) {
  std::vector<imagedef::FieldDef> out;
  for (const FieldDef& d : defs) {
    imagedef::FieldDef f;
    f.name = d.name;
    f.type = d.type;
    f.line = d.line;
    f.col = d.col;
    f.len = d.len;
    f.sheet_col = d.column.empty() ? 0 : imagedef::colnum(d.column);
    f.req = d.req;
    f.help = d.help;
    f.check = imagedef::check_of(d.low, d.high, d.req);
    out.push_back(std::move(f));
  }
  return out;
}

// An image file of one line, "Code: %%%%", and these fields.
inline std::string image_bytes(const std::vector<FieldDef>& defs) {
  imagedef::ImageDef image;
  image.pages = 1;
  image.lines = {"Code: %%%%"};
  image.fields = defs_of(defs);
  return imagedef::encode(image);
}

}  // namespace records::testing
