// A new image with fields of every kind, scanned as SAVE leaves it, and a
// key script written as text: "{Up}", "{F2}" and the like stand for the
// keys without a character, "\r" is Enter, "\t" Tab.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "console/keys.h"
#include "core/context.h"
#include "core/screenio.h"
#include "core/text.h"
#include "fielddefs/scan.h"
#include "tests/support/test_context.h"

namespace fielddefs::testing {

// Distinct colours, so normal, inverse and blinking cells differ.
inline constexpr test_support::Colours kColours{1, 7, 14, 11, 12};

inline void press(console::ScriptedKeys& keys, const std::string& script) {
  namespace key = console::key;
  static const std::map<std::string, console::KeyEvent> named = {{"Up", key::Up},
                                                                 {"Down", key::Down},
                                                                 {"Left", key::Left},
                                                                 {"Right", key::Right},
                                                                 {"Esc", key::Esc},
                                                                 {"Tab", key::Tab},
                                                                 {"Del", key::Del},
                                                                 {"PgDn", key::PgDn},
                                                                 {"F1", key::F(1)},
                                                                 {"F2", key::F(2)},
                                                                 {"End", key::End},
                                                                 {"BS", key::Backspace},
                                                                 {"ShiftTab", key::ShiftTab}};
  for (size_t i = 0; i < script.size(); ++i) {
    if (script[i] == '{') {
      const size_t e = script.find('}', i);
      keys.add(named.at(script.substr(i + 1, e - i - 1)));
      i = e;
    } else {
      keys.text(std::string(1, script[i]));
    }
  }
}

// A row of the screen as the texts placed at their columns, without
// trailing blanks.
inline std::string placed(const std::vector<std::pair<int, std::string>>& parts) {
  std::string row(80, ' ');
  for (const auto& [col, text] : parts)
    row.replace(static_cast<size_t>(col - 1), text.size(), text);
  return core::trim_right(row);
}

// Fields, in table order:
//  1 A 12 (line 1)   2 N 5   3 I 3   4 D 10
//  5 A 9 (line 2)    6 A 26 (line 3)   7 A 25 (line 4)   8 A 1 (line 5)
//  9 N 4 (line 6)
class FieldImage : public ::testing::Test {
 protected:
  FieldImage() {
    c_.hb.set_int(core::Item::function_code, 1);
    c_.hb.set_int(core::Item::image_number, 1);
    c_.hb.set_text(core::Item::image_name, "PLAN");
    c_.hb.set_text(core::Item::data_path, "C:");
    const std::map<int, std::string> lines = {
        {1, "NAME %%%%%%%%%%%% NO ##### QTY !!! BORN &&&&&&&&&&"},
        {2, "CODE %%%%%%%%%"},
        {3, "NOTE " + std::string(26, '%')},
        {4, "WIDE " + std::string(25, '%')},
        {5, "ONE %"},
        {6, "FOUR ####"},
    };
    for (const auto& [n, text] : lines) c_.img.image_line[n] = text;
    EXPECT_EQ(FIELDSCAN(c_), core::Stage::FieldWalk);
    EXPECT_EQ(c_.ft.field_count, 9);
  }

  // Every answer of the dialog forgotten and the screen cleared, for the
  // next case of a table.
  void reset() {
    for (int k = 1; k <= core::kMaxFields; ++k) {
      const auto i = static_cast<size_t>(k);
      ft_.field_name[i].clear();
      ft_.field_sheet_col[i] = 0;
      ft_.field_req[i] = 0;
      ft_.field_low[i].clear();
      ft_.field_high[i].clear();
    }
    ft_.field_count = 9;
    c_.dlg = {};
    core::CLEARSCREEN(c_);
    keys_ = {};
  }

  std::string row(int r) const { return core::trim_right(screen_.row_text(r)); }
  // The attribute byte of a cell.
  int attr(int r, int col) const { return screen_.at(r, col).attr; }
  int inverse() const { return core::inverse_attr(c_); }
  int normal() const { return core::normal_attr(c_); }

  test_support::TestContext t_{"fielddlg", kColours};
  console::Screen& screen_ = t_.screen;
  console::ScriptedKeys& keys_ = t_.keys;
  core::Context& c_ = t_.c;
  core::FieldTable& ft_ = c_.ft;
};

}  // namespace fielddefs::testing
