// The menu program's own colours and text on its screens: they stay fixed,
// whatever colours are being chosen for the designer.
#pragma once

#include <cstdint>
#include <string>

#include "console/screen.h"
#include "core/text.h"

namespace qf {

constexpr uint8_t kNormal = console::make_attr(7, 1);
constexpr uint8_t kTitle = console::make_attr(1, 7);
constexpr uint8_t kNote = console::make_attr(14, 1);
constexpr uint8_t kError = console::make_attr(12, 1);
constexpr uint8_t kHelp = console::make_attr(11, 1);

// Text from outside (the environment, another program) as a screen row
// shows it: no control characters.
inline std::string printable_text(std::string s) {
  for (char& ch : s)
    if (static_cast<unsigned char>(ch) < 32) ch = ' ';
  return s;
}

// A text too long for the rest of its row ends in the cut mark there.
inline void text_at(console::Screen& s, int row, int col, const std::string& text, uint8_t attr) {
  const std::string t = core::fit_mark(text, static_cast<size_t>(console::kCols - col + 1));
  for (size_t i = 0; i < t.size(); ++i)
    s.put(row, col + static_cast<int>(i), static_cast<uint8_t>(t[i]), attr);
}

inline void fill_row(console::Screen& s, int row, uint8_t attr) {
  for (int c = 1; c <= console::kCols; ++c) s.put(row, c, ' ', attr);
}

// A cleared screen with its title on the first row.
inline void titled_screen(console::Screen& s, const std::string& title) {
  s.clear(kNormal);
  fill_row(s, 1, kTitle);
  text_at(s, 1, 3, title, kTitle);
}

}  // namespace qf
