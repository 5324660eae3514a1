#include "fielddefs/walk.h"

#include "fielddefs/dialog.h"
#include "imagefile/legend.h"
#include "imagestore/image_store.h"
#include "painter/escmenu.h"

namespace fielddefs {

using namespace core;
namespace {

// The page of field k on the screen, with the names of the fields up to k.
void show_page_of(Context& c, int k) {
  const int page = (c.ft.field_line[k] - 1) / 20 * 20;
  if (page == c.img.page_offset) return;
  c.img.page_offset = page;
  imagefile::SHOWPAGE(c);
  imagefile::SHOWFIELDNAMES(c);
}

// Backing out of the first field. An editor that keeps the table in step
// with the marks needs its count of entries back: the scan rebuilt all of
// them.
Stage back_to_painting(Context& c) {
  c.ft.current_field = imagestore::keeps_fields(c) ? c.ft.field_count : 0;
  return painter::continue_painting(c);
}

}  // namespace

Stage FIELDWALK(Context& c) {
  auto& t = c.ft;
  bool next = true;  // false: going back to a field already asked
  for (;;) {
    if (next && ++t.current_field > t.field_count) {
      t.current_field = t.field_count;
      return Stage::Reports;
    }
    const int k = t.current_field;
    show_page_of(c, k);
    // Every field of a rebuilt table is named afresh; a field gone back to
    // keeps its name, though its prompt starts empty.
    if (next) t.field_name[k].clear();
    next = FIELDDIALOG(c, DialogMode{.later_names_count = false, .held = t.field_count}) ==
           DialogEnd::Defined;
    if (!next && --t.current_field <= 0) return back_to_painting(c);
  }
}

}  // namespace fielddefs
