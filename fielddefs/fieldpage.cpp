/*
 * Loads a 20-line page from the scratch file and draws it, for a field after turning its line into
 * a page offset.
 */
#include "fielddefs/fieldpage.h"

#include "core/screenio.h"
#include "core/text.h"
#include "imagefile/legend.h"
#include "imagestore/image_store.h"

namespace fielddefs {

void show_page_alone(core::Context& c, int offset) {
  // Set first, since the reload is given no page.
  c.img.page_offset = offset;
  imagestore::reload_page_alone(c);
  imagefile::SHOWPAGE(c);
}

void show_field_page(core::Context& c, int f, int count) {
  const auto& t = c.ft;
  const int page = (t.field_line[f] - 1) / 20 * 20;
  show_page_alone(c, page);
  for (int k = 1; k <= count && k <= core::kMaxFields; ++k) {
    if (t.field_name[k].empty() || t.field_len[k] < 1) continue;
    if (t.field_line[k] <= page || t.field_line[k] > page + 20) continue;
    core::SHOWINVERSE(c, core::fit(t.field_name[k], static_cast<size_t>(t.field_len[k])),
                      t.field_line[k] - page, t.field_col[k]);
  }
}

}  // namespace fielddefs
