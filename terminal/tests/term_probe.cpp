// A small program over the real terminal for the smoke test: shows every key
// it reads as its PC key and event, and ends at Ctrl-C (or dies at "!");
// "w" works for two seconds without reading keys, as a save does.
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

#include "console/keys.h"
#include "console/screen.h"
#include "terminal/terminal.h"

int main() {
  console::Screen screen;
  std::string why;
  auto term = terminal::Terminal::open(screen, why);
  if (!term) {
    std::fprintf(stderr, "term_probe: %s\n", why.c_str());
    return 2;
  }
  screen.clear(0x1F);
  console::PUTSTR(screen, "\xC9\xCD\xBB key probe \xB0\xB1\xB2\xDB \x01\x7F", 1, 1, 14, 1);
  console::PUTSTR(screen, "E", 25, 80, 15, 4);
  for (int n = 1;; ++n) {
    screen.set_cursor(5, 1);
    const console::PcKey k = term->read_key();
    if (k.ascii == 3) break;
    std::string line = "key " + std::to_string(n) + ": {" + std::to_string(k.ascii) + "," +
                       std::to_string(k.scan) + "} " + key_name(classify(k));
    line.resize(console::kCols, ' ');
    console::PUTSTR(screen, line, 3, 1, 15, 1);
    if (k.ascii == 'b') screen.bell();
    if (k.ascii == '!') throw std::runtime_error("probe: fatal path");
    if (k.ascii == 'w') {
      console::PUTSTR(screen, "working", 4, 1, 15, 1);
      term->flush();
      // Busy to the end, however often a signal cuts a sleep short.
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (std::chrono::steady_clock::now() < end) std::this_thread::sleep_until(end);
      console::PUTSTR(screen, "worked ", 4, 1, 15, 1);
    }
  }
  term->release();
  std::printf("term_probe: done\n");
  return 0;
}
