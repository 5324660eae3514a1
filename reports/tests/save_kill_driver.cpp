// save_kill_driver DIR once A|B: saves version A or B of an image as
// DIR/DEMO.IMG. save_kill_driver DIR loop: says "R" on standard output, then
// saves B, A, B, ... until it is killed.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "console/keys.h"
#include "console/screen.h"
#include "core/context.h"
#include "dos/dos.h"
#include "reports/reports.h"

namespace {

// Two images of different sizes, so a partial file of one is neither.
void version(core::Context& c, char which) {
  const int pages = which == 'A' ? 2 : 10;
  const int fields = which == 'A' ? 8 : 200;
  for (int i = 1; i <= 200; ++i) {
    std::string line = "VERSION " + std::string(1, which) + " LINE " + std::to_string(i) + " ####";
    line.resize(80, ' ');
    c.img.image_line[i] = i <= 20 * pages ? line : std::string(80, ' ');
  }
  c.img.used_pages = pages;
  core::FieldTable& t = c.ft;
  t = core::FieldTable{};
  for (int k = 1; k <= fields; ++k) {
    t.field_name[k] = std::string(1, which) + std::to_string(k);
    t.field_type[k] = "N";
    t.field_line[k] = static_cast<int16_t>(k % (20 * pages) + 1);
    t.field_col[k] = 30;
    t.field_len[k] = 4;
    t.field_sheet_col[k] = static_cast<int16_t>(k % 256 + 1);
    t.field_req[k] = 'O';
    t.field_low[k] = "1";
    t.field_high[k] = "9999";
  }
  t.current_field = fields;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  console::Screen screen;
  console::ScriptedKeys keys;
  dos::Dos dos(argv[1], &screen);
  core::Context c(screen, keys, dos);
  c.hb.set_text(core::Item::image_name, "DEMO");
  c.hb.set_int(core::Item::image_number, 1);
  c.img.load_mode = 1;
  const std::string mode = argv[2];
  if (mode == "once" && argc == 4) {
    version(c, argv[3][0]);
    return reports::save_image(c) == core::Stage::EndPath ? 0 : 1;
  }
  if (mode != "loop") return 2;
  if (write(1, "R", 1) != 1) return 1;
  for (char which = 'B';; which = which == 'A' ? 'B' : 'A') {
    version(c, which);
    if (reports::save_image(c) != core::Stage::EndPath) return 1;
  }
}
