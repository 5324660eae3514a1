// The designer's stages wired to the routines of the subsystems.
#include <string>

#include "core/screenio.h"
#include "core/text.h"
#include "designer/run.h"
#include "fielddefs/fieldchange.h"
#include "fielddefs/newfield.h"
#include "fielddefs/scan.h"
#include "fielddefs/walk.h"
#include "imagefile/imagefile.h"
#include "imagefile/legend.h"
#include "imagestore/image_store.h"
#include "painter/editor.h"
#include "painter/escmenu.h"
#include "reports/reports.h"

namespace designer {

using namespace core;
namespace {

Stage new_image_stage(Context& c) {
  imagestore::new_image(c);
  return Stage::EditorEntry;
}

// A line record of the wrong length was taken as it stands: said before
// any editing, so the file is not saved over unknowingly.
void warn_damaged(Context& c) {
  CLEARROW(c, 25);
  SHOWERRTEXT(c,
              "Image file looks damaged at line " + std::to_string(c.img.damaged_line) +
                  ": check it before saving (any key)",
              25, 1);
  console::GETKEY(c.keys);
  CLEARROW(c, 25);
}

// Something that is not a file stands at the scratch file's name: it is
// not the run's to remove, so the run says so and leaves as QUIT does.
Stage scratch_in_the_way(Context& c) {
  CLEARSCREEN(c);
  show_in_the_way(c, c.image_name() + ".SCC");
  SHOWTEXT(c, "Hit any key to return to Main Menu", 13, 24);
  console::GETKEY(c.keys);
  c.screen.show_cursor(false);
  return Stage::Quit;
}

Stage load_image_stage(Context& c) {
  int result = 0;
  if (!imagefile::SCR(c, c.image_name(), 0, result)) return Stage::HandBack;
  if (!imagestore::fill_scratch(c)) return scratch_in_the_way(c);
  imagefile::SHOWPAGE(c);
  if (c.img.damaged_line > 0) warn_damaged(c);
  const int fc = c.function_code();
  return fc == 2 || fc == 3 ? Stage::FieldChange : Stage::EditorEntry;
}

Stage editor_entry(Context& c) {
  return painter::run_editor(c, true);
}
Stage editor_loop(Context& c) {
  return painter::run_editor(c, false);
}

Stage restart_stage(Context& c) {
  CLEARSCREEN(c);
  SHOWPROCESSING(c);
  for (auto& line : c.img.image_line) line.clear();
  c.ft.clear_all();
  c.img.page_offset = 0;
  c.img.scan_limit = 0;
  if (c.img.load_mode == 1) return Stage::NewImage;
  imagestore::delete_scratch(c);
  return Stage::LoadImage;
}

Stage quit_stage(Context& c) {
  c.hb.set_int(Item::run_marker, 0);
  return Stage::EndPath;
}

Stage end_path(Context& c) {
  CLEARSCREEN(c);
  SHOWPROCESSING(c);
  if (imagestore::pages_in_scratch(c)) imagestore::delete_scratch(c);
  set_end_codes(c);
  return Stage::HandBack;
}

}  // namespace

StageTable designer_stages() {
  StageTable t;
  t[Stage::NewImage] = new_image_stage;
  t[Stage::LoadImage] = load_image_stage;
  t[Stage::EditorEntry] = editor_entry;
  t[Stage::EditorLoop] = editor_loop;
  t[Stage::EscMenu] = painter::esc_menu;
  t[Stage::FieldScan] = fielddefs::FIELDSCAN;
  t[Stage::FieldWalk] = fielddefs::FIELDWALK;
  t[Stage::NewFieldPass] = fielddefs::NEWFIELDPASS;
  t[Stage::FieldChange] = fielddefs::FIELDCHANGE;
  t[Stage::Reports] = reports::report_step;
  t[Stage::SaveImage] = reports::save_image;
  t[Stage::Restart] = restart_stage;
  t[Stage::Quit] = quit_stage;
  t[Stage::EndPath] = end_path;
  return t;
}

}  // namespace designer
