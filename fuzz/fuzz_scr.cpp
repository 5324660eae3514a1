// SCR over any bytes as the image file: it must end in a result or a
// failure screen, never in a fault, and leave the tables within bounds.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/keys.h"
#include "console/screen.h"
#include "core/context.h"
#include "dos/dos.h"
#include "imagefile/imagefile.h"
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
  int result = 0;
  const bool ok = imagefile::SCR(c, "FUZZ", 0, result);
  check(!dos.is_open(2));
  if (ok && result == 0) {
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
  }
  return 0;
}
