// SCR over any bytes as the image file, then the load that follows it: it
// must end in a result or a failure screen, never in a fault, and leave the
// tables within bounds; a file SCR takes then fills the scratch file, whose
// every line reads back as SCR gave it, and shows page 1 on a memory screen.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/keys.h"
#include "console/screen.h"
#include "core/context.h"
#include "core/stage.h"
#include "core/text.h"
#include "dos/dos.h"
#include "imagefile/imagefile.h"
#include "imagefile/legend.h"
#include "imagestore/image_store.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Enter, forever: the failure screens always get their key.
class EndlessKeys : public console::KeyInput {
 public:
  console::PcKey read_key() override { return console::PcKey{13, 28}; }
};

void check(bool ok) {
  if (!ok) std::abort();
}

void check_tables(const core::Context& c) {
  const int total = c.img.field_total[1];
  check(total >= 0 && total <= core::kMaxFields);
  check(c.img.page_count >= 0 && c.img.page_count <= 10);
  for (int i = 1; i <= core::kImageLines; ++i) {
    const size_t len = c.img.image_line[i].size();
    check(len == 0 || len == static_cast<size_t>(core::kLineWidth));
  }
  for (int k = 1; k <= total; ++k) {
    check(c.ft.field_line[k] >= 1 && c.ft.field_line[k] <= 200);
    check(c.ft.field_col[k] + c.ft.field_len[k] - 1 <= core::kLineWidth);
  }
  check(c.img.damaged_line >= 0 && c.img.damaged_line <= core::kImageLines);
}

// The load after SCR: the scratch file filled, page 1 in memory and on the
// screen, every other line back from the scratch file as it was read.
void check_load(core::Context& c) {
  const auto read = c.img.image_line;
  try {
    imagestore::fill_scratch(c);
  } catch (const core::RuntimeError&) {
    return;  // a disk failure of the scratch file, not the image file's
  }
  imagefile::SHOWPAGE(c);
  for (int r = 1; r <= 20; ++r) {
    const std::string want = core::fit(read[static_cast<size_t>(r)], core::kLineWidth);
    check(core::trim_right(c.screen.row_text(r)) == core::trim_right(want));
  }
  for (int n = 21; n <= core::kImageLines; ++n) {
    imagestore::READLINE(c, n);
    check(c.img.image_line[n] == core::fit(read[static_cast<size_t>(n)], core::kLineWidth));
  }
  imagestore::delete_scratch(c);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const test_support::TempDir dir("fuzz_scr");
  const fs::path& root = dir.path();
  test_support::write_file(root / "FUZZ.IMG",
                           std::string_view(reinterpret_cast<const char*>(data), size));
  console::Screen screen;
  EndlessKeys keys;
  dos::Dos dos(root, &screen);
  core::Context c(screen, keys, dos);
  c.hb.set_text(core::Item::image_name, "FUZZ");
  c.hb.set_int(core::Item::image_number, 1);
  c.hb.set_int(core::Item::image_mode, 3);
  c.img.load_mode = 3;
  int result = 0;
  const bool ok = imagefile::SCR(c, "FUZZ", 0, result);
  check(!dos.is_open(2));
  if (ok && result == 0) {
    check_tables(c);
    check_load(c);
  }
  return 0;
}
