// The routines a user waits on: the DATA-field scan of a full image,
// writing and reading the largest image file, a key through INR. (A key
// through the painter's dispatch: editor_bench.)
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/full_image.h"
#include "console/keys.h"
#include "core/context.h"
#include "dialogs/inr.h"
#include "dos/dos.h"
#include "fielddefs/scan.h"
#include "imagefile/imagefile.h"

namespace {

// A run context over a private directory holding the full image.
class Rig {
 public:
  Rig() : dir_(make_dir()), dos_(dir_, &screen_), c_(screen_, keys_, dos_) {
    c_.hb.set_int(core::Item::text_colour, 7);
    c_.hb.set_int(core::Item::background_colour, 1);
    c_.hb.set_text(core::Item::image_name, "BENCH");
    c_.img.load_mode = 1;
    load();
  }
  ~Rig() {
    dos_.close_all();
    std::filesystem::remove_all(dir_);
  }
  // The full image in memory: its lines, and its fields unless only the
  // marks are wanted.
  void load(bool fields = true) {
    const bench::FullImage im = bench::full_image();
    for (int n = 1; n <= 200; ++n) c_.img.image_line[n] = im.lines[n];
    c_.ft = fields ? im.table : core::FieldTable{};
    c_.img.used_pages = 10;
    c_.img.page_offset = 0;
    c_.img.scan_limit = 180;  // every page visited
  }
  core::Context& c() { return c_; }
  console::ScriptedKeys& keys() { return keys_; }
  void close() { dos_.close_all(); }

 private:
  static std::filesystem::path make_dir() {
    char tmpl[] = "/tmp/xbenchXXXXXX";
    return mkdtemp(tmpl);
  }
  std::filesystem::path dir_;
  console::Screen screen_;
  console::ScriptedKeys keys_;
  dos::Dos dos_;
  core::Context c_;
};

void BM_FieldScanOfAFullImage(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    state.PauseTiming();
    rig.load(false);
    state.ResumeTiming();
    benchmark::DoNotOptimize(fielddefs::FIELDSCAN(rig.c()));
  }
  if (rig.c().ft.field_count != core::kMaxFields) state.SkipWithError("the scan missed fields");
}
BENCHMARK(BM_FieldScanOfAFullImage)->Unit(benchmark::kMicrosecond);

void BM_WriteTheLargestImageFile(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) imagefile::write_image(rig.c());
}
BENCHMARK(BM_WriteTheLargestImageFile)->Unit(benchmark::kMicrosecond);

void BM_ReadTheLargestImageFile(benchmark::State& state) {
  Rig rig;
  imagefile::write_image(rig.c());
  int result = 0;
  for (auto _ : state) {
    if (!imagefile::SCR(rig.c(), "BENCH", 0, result)) state.SkipWithError("the image did not read");
    rig.close();
  }
  if (rig.c().ft.field_count != core::kMaxFields) state.SkipWithError("fields lost");
}
BENCHMARK(BM_ReadTheLargestImageFile)->Unit(benchmark::kMicrosecond);

// Forty characters typed into a field and Enter: per key.
void BM_KeyThroughInr(benchmark::State& state) {
  Rig rig;
  constexpr int kKeys = 41;
  for (auto _ : state) {
    state.PauseTiming();
    rig.keys().text(std::string(40, 'x') + "\r");
    dialogs::InrArgs a;
    a.row = 24;
    a.col = 20;
    a.width = 40;
    state.ResumeTiming();
    dialogs::INR(rig.c(), a);
    benchmark::DoNotOptimize(a.answer);
  }
  state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_KeyThroughInr);

}  // namespace
