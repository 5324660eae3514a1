// An existing image as the load leaves it: lines in the scratch file, page
// 1 in memory and on the screen, the field table of the image.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/context.h"
#include "imagefile/legend.h"
#include "imagestore/image_store.h"

namespace fielddefs::testing {

struct FieldAt {
  int line, col, len;
  std::string type, name;
};

inline void load_image(core::Context& c, int function_code, const std::map<int, std::string>& lines,
                       const std::vector<FieldAt>& fields) {
  c.hb.set_int(core::Item::function_code, function_code);
  c.hb.set_int(core::Item::image_number, 1);
  c.hb.set_text(core::Item::image_name, "PLAN");
  c.img.load_mode = 3;
  for (const auto& [n, text] : lines) c.img.image_line[n] = text;
  int k = 0;
  for (const auto& f : fields) {
    ++k;
    c.ft.field_line[k] = static_cast<int16_t>(f.line);
    c.ft.field_col[k] = static_cast<int16_t>(f.col);
    c.ft.field_len[k] = static_cast<int16_t>(f.len);
    c.ft.field_type[k] = f.type;
    c.ft.field_name[k] = f.name;
    c.ft.field_sheet_col[k] = static_cast<int16_t>(k);
    c.ft.field_req[k] = 'O';
  }
  c.img.field_total[1] = k;
  imagestore::fill_scratch(c);
  imagefile::SHOWPAGE(c);
}

}  // namespace fielddefs::testing
