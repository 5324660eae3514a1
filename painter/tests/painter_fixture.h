// A painter over an in-memory screen, scripted keys and a temporary C:.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/screen.h"
#include "core/context.h"
#include "core/stage.h"
#include "dos/dos.h"
#include "imagefile/legend.h"
#include "imagestore/image_store.h"
#include "painter/editor.h"
#include "tests/support/test_context.h"

namespace painter::testing {

namespace key = console::key;

// Attribute bytes of the colours set up below.
constexpr uint8_t kNormal = 0x17;   // 7 on 1
constexpr uint8_t kInverse = 0x71;  // 1 on 7
constexpr uint8_t kPrompt = 0x1E;   // 14 on 1
constexpr uint8_t kHigh = 0x1F;     // 15 on 1
constexpr uint8_t kError = 0x1C;    // 12 on 1

struct Field {
  int line, col, len;
  std::string type;
  bool operator==(const Field&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Field& f) {
  return os << "{" << f.line << "," << f.col << "," << f.len << "," << f.type << "}";
}

inline std::string blanks() {
  return std::string(core::kLineWidth, ' ');
}
// text from column col on an otherwise blank line.
inline std::string line_with(const std::string& text, int col = 1) {
  std::string s = blanks();
  s.replace(static_cast<size_t>(col - 1), text.size(), text);
  return s.substr(0, core::kLineWidth);
}

// Keys typed with the cursor put at (row, col) first; row 0 leaves the
// cursor where the keys before left it.
struct Step {
  int row, col;
  std::vector<console::KeyEvent> keys;
};

class Painter : public ::testing::Test {
 protected:
  Painter() {
    auto& hb = c_->hb;
    hb.set_int(core::Item::image_number, 1);
    hb.set_int(core::Item::function_code, 1);
    hb.set_text(core::Item::image_name, "TEST");
  }
  core::Context& c() { return *c_; }

  // A new image (load_mode 1): every line 80 blanks.
  void new_image() {
    c().img.load_mode = 1;
    imagestore::new_image(c());
  }

  // An existing image (load_mode 3) with these lines and fields, parked in
  // the scratch file as the load leaves it, page 1 in memory.
  void existing(std::initializer_list<std::pair<int, std::string>> lines,
                std::initializer_list<Field> fields, int mode = 3) {
    load(lines, fields, mode);
  }

  // A new image (mode 1) or an existing one (mode 3) with these lines and
  // fields, drawn on the screen, the editor state as at its entry.
  void image(int mode, const std::vector<std::pair<int, std::string>>& lines,
             const std::vector<Field>& fields) {
    keys_ = console::ScriptedKeys();
    c().ft.clear_all();
    c().ed = core::EditorState{};
    c().img.page_offset = 0;
    dos_->close_all();
    if (mode != 1) return load(lines, fields, mode);
    for (auto& l : c().img.image_line) l.clear();
    new_image();
    for (const auto& [n, text] : lines) c().img.image_line[n] = text;
    imagefile::SHOWPAGE(c());
  }

  template <typename Lines, typename Fields>
  void load(const Lines& lines, const Fields& fields, int mode) {
    c().img.load_mode = mode;
    for (auto& l : c().img.image_line) l.clear();
    for (const auto& [n, text] : lines) c().img.image_line[n] = text;
    set_fields(fields);
    imagestore::fill_scratch(c());
    imagefile::SHOWPAGE(c());
  }

  // Entries 1.. of the table as the load leaves them (field_total of image 1).
  template <typename Fields>
  void set_fields(const Fields& fields) {
    int k = 0;
    for (const auto& f : fields) {
      ++k;
      c().ft.field_line[k] = static_cast<int16_t>(f.line);
      c().ft.field_col[k] = static_cast<int16_t>(f.col);
      c().ft.field_len[k] = static_cast<int16_t>(f.len);
      c().ft.field_type[k] = f.type;
    }
    c().img.field_total[1] = k;
  }

  void play(const std::vector<Step>& steps) {
    for (const auto& s : steps) {
      for (auto k : s.keys) keys_.add(k);
      if (s.row == 0)
        run(false);
      else
        run_at(s.row, s.col);
    }
  }

  void type(std::initializer_list<console::KeyEvent> ks) {
    for (auto k : ks) keys_.add(k);
  }
  void text(const std::string& s) { keys_.text(s); }

  // Runs the editor until it leaves (its stage) or the script runs out
  // (nullopt-like: Stage::EditorLoop).
  core::Stage run(bool entry = true) {
    try {
      return painter::run_editor(c(), entry);
    } catch (const console::ScriptExhausted&) {
      return core::Stage::EditorLoop;
    }
  }
  // Puts the cursor somewhere and resumes the loop there.
  core::Stage run_at(int row, int col) {
    c().img.cursor_row = row;
    c().img.cursor_col = col;
    return run(false);
  }

  std::vector<Field> fields() const {
    std::vector<Field> v;
    const auto& t = c_->ft;
    for (int k = 1; k <= t.current_field; ++k)
      v.push_back({t.field_line[k], t.field_col[k], t.field_len[k], t.field_type[k]});
    return v;
  }

  // The image line n wherever it lives now.
  std::string line(int n) {
    if (imagestore::on_page_shown(c(), n) || c().img.load_mode == 1) return c().img.image_line[n];
    std::string rec;
    dos_->get_record(imagestore::kScratchFile, n, rec);
    return rec;
  }

  test_support::TestContext t_{"painter_test"};
  console::Screen& screen_ = t_.screen;
  console::ScriptedKeys& keys_ = t_.keys;
  dos::Dos* dos_ = &t_.dos;
  core::Context* c_ = &t_.c;
};

}  // namespace painter::testing
