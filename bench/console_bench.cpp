// Costs on the way of every key: decoding the terminal's bytes, and finding
// the cells a keystroke changed.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "console/keydecode.h"
#include "console/screen.h"

namespace {

// What a busy session sends: text, cursor keys, function keys with
// modifiers, UTF-8 characters.
std::string mixed_input() {
  std::string s;
  for (int i = 0; i < 200; ++i)
    s += "Hello \x1b[A\x1b[1;5D\x1bOP\x1b[15;2~\xc3\xa9\xe2\x96\x88\r\x1b"
         "a\x7f";
  return s;
}

void BM_DecodeMixed(benchmark::State& state) {
  const std::string input = mixed_input();
  std::vector<console::PcKey> out;
  out.reserve(input.size());
  for (auto _ : state) {
    console::KeyDecoder d;
    out.clear();
    d.feed(input, out);
    d.timeout(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * input.size());
}
BENCHMARK(BM_DecodeMixed);

// One keystroke's worth of changes (a typed character, the status numbers),
// then the scan a flush makes for the changed spans.
void BM_DirtyScanAfterKey(benchmark::State& state) {
  console::Screen screen;
  int lo = 0, hi = 0;
  for (int r = 1; r <= console::kRows; ++r) screen.take_dirty(r, lo, hi);
  int n = 0;
  for (auto _ : state) {
    ++n;
    screen.put(5, 1 + n % 80, static_cast<uint8_t>('a' + n % 26), 0x07);
    console::PUTSTR(screen, std::to_string(n % 1000), 24, 70, 15, 1);
    int spans = 0, cells = 0;
    for (int r = 1; r <= console::kRows; ++r)
      if (screen.take_dirty(r, lo, hi)) {
        ++spans;
        cells += hi - lo + 1;
      }
    benchmark::DoNotOptimize(spans + cells);
  }
}
BENCHMARK(BM_DirtyScanAfterKey);

}  // namespace
