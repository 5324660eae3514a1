/*
 * Asks for the fields still unnamed, in table order, using new_field_list as a stack of the
 * numbers asked so that backing out can return to the previous one.
 */
#include "fielddefs/newfield.h"

#include "fielddefs/dialog.h"
#include "fielddefs/fieldpage.h"
#include "painter/escmenu.h"

namespace fielddefs {

using core::Context;
using core::Stage;

Stage NEWFIELDPASS(Context& c) {
  auto& t = c.ft;
  const int kept = t.current_field;
  c.img.page_offset = 0;
  int n = 0;
  for (int k = 1; k <= kept; ++k) {
    if (!t.field_name[k].empty()) continue;
    t.new_field_list[++n] = static_cast<int16_t>(k);
    for (;;) {
      t.current_field = k;
      show_field_page(c, k, kept);
      const DialogEnd end = FIELDDIALOG(c, DialogMode{.held = kept});
      if (end == DialogEnd::Defined) break;
      // The walk skips named fields, so a name left here would keep this field from being asked
      // again on the way forward.
      t.field_name[t.new_field_list[n]].clear();
      if (--n == 0) {
        t.current_field = kept;
        return painter::continue_painting(c);
      }
      // The fields after the one gone back to are asked again from there.
      k = t.new_field_list[n];
    }
  }
  t.current_field = kept;
  return Stage::Reports;
}

}  // namespace fielddefs
