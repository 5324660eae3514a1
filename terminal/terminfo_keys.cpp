#include "terminal/terminfo_keys.h"

// The header above, with the console's, comes before curses, whose macros
// would rewrite their declarations.
// clang-format off
#include <curses.h>
#include <term.h>
// clang-format on

namespace terminal {
namespace {

// The terminfo capabilities of the keys the designer knows, with the PC
// scan code of each.
struct Cap {
  const char* name;
  uint8_t scan;
};
constexpr Cap kCaps[] = {
    {"kcbt", 15},  {"kf1", 59},   {"kf2", 60},   {"kf3", 61},   {"kf4", 62},   {"kf5", 63},
    {"kf6", 64},   {"kf7", 65},   {"kf8", 66},   {"kf9", 67},   {"kf10", 68},  {"kf11", 133},
    {"kf12", 134}, {"kcuu1", 72}, {"kcud1", 80}, {"kcub1", 75}, {"kcuf1", 77}, {"khome", 71},
    {"kend", 79},  {"kich1", 82}, {"kdch1", 83}, {"kpp", 73},   {"knp", 81},
};

}  // namespace

std::vector<console::KeyOverride> terminfo_key_overrides() {
  std::vector<console::KeyOverride> described;
  for (const Cap& c : kCaps) {
    const char* s = tigetstr(c.name);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1) || *s == '\0') continue;
    described.push_back({s, console::PcKey{0, c.scan}});
  }
  return console::differing_keys(described);
}

}  // namespace terminal
