// The report step between the field definitions and the save.
#include <string>
#include <utility>

#include "core/screenio.h"
#include "core/text.h"
#include "imagestore/image_store.h"
#include "painter/escmenu.h"
#include "reports/reports.h"

namespace reports {

using core::Context;
using core::Stage;
namespace {

constexpr int kYes = 1, kNo = 2;

// The listing reads page_count and field_total of the image: for its time
// they hold the pages to store and the fields in the table.
void exchange_counts(Context& c) {
  std::swap(c.img.page_count, c.img.used_pages);
  std::swap(c.img.field_total[static_cast<size_t>(c.image_slot())], c.ft.current_field);
}

void listing(Context& c, int destination) {
  exchange_counts(c);
  IDD(c, destination);
  exchange_counts(c);
}

// Back out of the first question: to the painter on page 1, or for the
// direct functions to RESTART.
Stage back_from_reports(Context& c) {
  const int fc = c.function_code();
  if (c.img.load_mode != 1 && (fc == 2 || fc == 3)) return Stage::Restart;
  return painter::continue_painting(c);
}

}  // namespace

void compute_used_pages(Context& c) {
  const bool paged = imagestore::pages_in_scratch(c);
  int last = 0;
  for (int i = 1; i <= 200; ++i) {
    if (paged) imagestore::READLINE(c, i);
    if (!core::is_blank(c.img.image_line[static_cast<size_t>(i)])) last = i;
    if (paged) imagestore::WRITELINE(c, i);
  }
  c.img.used_pages = last == 0 ? 0 : (last - 1) / 20 + 1;
  c.img.page_offset = 0;
}

Stage report_step(Context& c) {
  core::SHOWPROCESSING(c);
  compute_used_pages(c);
  enum Step { See, Print, Screens, Save } step = See;
  for (;;) {
    switch (step) {
      case See: {
        const int r = ASKYN(c, "WANT TO SEE FIELD DEFINITIONS(Y/N):", "N");
        if (r == kYes) listing(c, 0);
        if (r != kYes && r != kNo) return back_from_reports(c);
        step = r == kYes ? Print : Screens;
        break;
      }
      case Print: {
        const int r = ASKYN(c, "WANT FIELD DEFINITIONS TO PRINTER(Y/N): ", "N");
        if (r == kYes) listing(c, 1);
        step = r == kYes || r == kNo ? Screens : See;
        break;
      }
      case Screens: {
        const int r = ASKYN(c, "WANT SCREEN DEFINITIONS TO PRINTER(Y/N): ", "N");
        if (r == kYes) screen_print(c);
        step = r == kYes || r == kNo ? Save : See;
        break;
      }
      case Save: {
        const int r = ASKYN(c, "WANT TO SAVE YOUR IMAGE(Y/N):", "Y");
        if (r == kYes) return Stage::SaveImage;
        if (r == kNo) return Stage::Quit;
        step = Screens;
        break;
      }
    }
  }
}

}  // namespace reports
