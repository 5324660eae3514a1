// How long the painter takes to answer a key, from the key read to the
// screen cells written (the terminal's flush is measured separately).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "console/keys.h"
#include "core/context.h"
#include "dos/dos.h"
#include "imagestore/image_store.h"
#include "painter/editor.h"

namespace {

namespace key = console::key;

// Hands out a fixed pattern of keys, `count` in all, then ends the loop the
// way a test script does.
class PatternKeys : public console::KeyInput {
 public:
  PatternKeys(std::vector<console::PcKey> pattern, int count)
      : pattern_(std::move(pattern)), left_(count) {}
  // Cycles through pattern_, which must not be empty since its size is the divisor. With five keys
  // and a count of 1000, the last key is number 999 % 5 = 4, and call 1001 throws.
  console::PcKey read_key() override {
    if (left_-- <= 0) throw console::ScriptExhausted();
    return pattern_[i_++ % pattern_.size()];
  }

 private:
  std::vector<console::PcKey> pattern_;
  size_t i_ = 0;
  int left_;
};

// Runs the events through ScriptedKeys and reads them back, so PatternKeys repeats the same key
// values a script would deliver.
std::vector<console::PcKey> pattern(std::initializer_list<console::KeyEvent> events) {
  console::ScriptedKeys s;
  for (auto e : events) s.add(e);
  std::vector<console::PcKey> out;
  while (!s.empty()) out.push_back(s.read_key());
  return out;
}

// Each iteration builds a new Dos, Context and image, so no iteration starts from the text or
// fields the one before it left.
void run_keys(benchmark::State& state, int load_mode, const std::vector<console::PcKey>& keys) {
  char tmpl[] = "/tmp/xbenchXXXXXX";
  // mkdtemp writes the name it chose over the X's, so tmpl has to be a writable array and not a
  // literal.
  const std::filesystem::path dir = mkdtemp(tmpl);
  console::Screen screen;
  constexpr int kBatch = 1000;
  for (auto _ : state) {
    state.PauseTiming();
    PatternKeys in(keys, kBatch);
    dos::Dos dos(dir, &screen);
    core::Context c(screen, in, dos);
    c.hb.set_int(core::Item::text_colour, 7);
    c.hb.set_int(core::Item::background_colour, 1);
    c.hb.set_text(core::Item::image_name, "BENCH");
    c.img.load_mode = load_mode;
    imagestore::new_image(c);
    if (load_mode == 3) imagestore::fill_scratch(c);
    state.ResumeTiming();
    try {
      // The throw from the key source is the expected way out once kBatch keys are read; the catch
      // is empty for that reason.
      painter::run_editor(c, true);
    } catch (const console::ScriptExhausted&) {
    }
    state.PauseTiming();
    dos.close_all();
    state.ResumeTiming();
  }
  // An item is one key, so the reported rate is keys a second: 3 iterations count as 3000 items.
  state.SetItemsProcessed(state.iterations() * kBatch);
  std::filesystem::remove_all(dir);
}

void BM_TypeAndMove(benchmark::State& state) {
  run_keys(state, 1, pattern({key::Ch('a'), key::Ch('b'), key::Right, key::Down, key::Left}));
}
BENCHMARK(BM_TypeAndMove);

void BM_FieldMarksKeptInTable(benchmark::State& state) {
  run_keys(state, 3, pattern({key::F(2), key::F(2), key::Ch(' '), key::F(4), key::Enter}));
}
BENCHMARK(BM_FieldMarksKeptInTable);

void BM_PagingThroughTheScratchFile(benchmark::State& state) {
  run_keys(state, 3, pattern({key::PgDn, key::Ch('x'), key::PgDn, key::PgUp}));
}
BENCHMARK(BM_PagingThroughTheScratchFile);

}  // namespace
