/*
 * Checks how marks painted on an image become entries of the field table, and which stage
 * FIELDSCAN returns. For a new image the scan reads the lines in memory and writes position,
 * length and type; for an image paged through the scratch file it keeps the table as loaded.
 * Accepted fields lead to FieldWalk or, when paged, to NewFieldPass, and an image without fields
 * goes back to EditorEntry. A short date or too many fields pause for a key first. Tests that look
 * at the pause give no key, so the script ends right there.
 */
#include "fielddefs/scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "imagestore/image_store.h"
#include "tests/support/test_context.h"

namespace fielddefs {

using namespace core;
namespace {

namespace fs = std::filesystem;
using core::Stage;

// Compared as a whole, so one EXPECT_EQ on a vector covers the position, length and type of all
// its entries.
struct Field {
  int line, col, len;
  std::string type;
  bool operator==(const Field&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Field& f) {
  return os << f.type << "@" << f.line << "," << f.col << "x" << f.len;
}

// Puts the first character of s in column col, counted from 1: column 5 gives four blanks in
// front. col must be at least 1, or the blank count would go negative.
std::string at_col(int col, const std::string& s) {
  return std::string(col - 1, ' ') + s;
}

class Scan : public ::testing::Test {
 protected:
  Scan() {
    c_.hb.set_int(core::Item::function_code, 1);
    c_.hb.set_int(core::Item::image_number, 1);
    c_.hb.set_text(core::Item::image_name, "PLAN");
  }
  // Sets the lines it is given and leaves the others, so a test that paints more than once clears
  // them in between.
  void paint(const std::map<int, std::string>& lines) {
    for (const auto& [n, text] : lines) c_.img.image_line[n] = text;
  }
  std::vector<Field> table(int count) const {
    std::vector<Field> v;
    for (int k = 1; k <= count; ++k)
      v.push_back(
          {c_.ft.field_line[k], c_.ft.field_col[k], c_.ft.field_len[k], c_.ft.field_type[k]});
    return v;
  }
  // An existing image paged through the scratch file, as the ESC menu's
  // pass leaves it: every line in memory and in its record.
  void load_paged(const std::map<int, std::string>& lines, const std::vector<Field>& fields) {
    c_.img.load_mode = 3;
    paint(lines);
    for (const auto& f : fields) {
      // current_field serves as the running count here, so after the loop it holds the number of
      // fields, as it does for a loaded image.
      const int k = ++c_.ft.current_field;
      c_.ft.field_line[k] = static_cast<int16_t>(f.line);
      c_.ft.field_col[k] = static_cast<int16_t>(f.col);
      c_.ft.field_len[k] = static_cast<int16_t>(f.len);
      c_.ft.field_type[k] = f.type;
      c_.ft.field_name[k] = "F" + std::to_string(k);
      // The scan of a new image empties the limits, so finding this value afterwards shows that
      // the entry was left alone.
      c_.ft.field_low[k] = "@UNIQUE";
    }
    c_.img.field_total[1] = c_.ft.current_field;
    imagestore::fill_scratch(c_);
    for (int n = 1; n <= 200; ++n) {
      imagestore::READLINE(c_, n);
      imagestore::SAVELINE(c_, n);
    }
  }
  // The Enter answers the pause after a message; without it the scan would end in ScriptExhausted.
  Stage scan_then_enter() {
    keys_.add(console::key::Enter);
    return FIELDSCAN(c_);
  }
  // Runs the scan up to its pause: the script is empty there.
  void scan_to_pause() { EXPECT_THROW(FIELDSCAN(c_), console::ScriptExhausted); }

  // The references below are bound to parts of t_, so it has to be declared, and thereby built,
  // before them.
  test_support::TestContext t_{"fieldscan"};
  console::Screen& screen_ = t_.screen;
  console::ScriptedKeys& keys_ = t_.keys;
  dos::Dos& dos_ = t_.dos;
  core::Context& c_ = t_.c;
};

TEST_F(Scan, FieldsFoundOnTheImage) {
  struct Case {
    const char* what;
    std::map<int, std::string> lines;
    int scan_limit;
    std::vector<Field> want;
  };
  const std::vector<Case> cases = {
      {"different marks side by side", {{1, "%%%##"}}, 0, {{1, 1, 3, "A"}, {1, 4, 2, "N"}}},
      {"a blank splits a run", {{1, "%% %%"}}, 0, {{1, 1, 2, "A"}, {1, 4, 2, "A"}}},
      {"other characters split runs", {{2, "x%y!z"}}, 0, {{2, 2, 1, "A"}, {2, 4, 1, "I"}}},
      {"a run up to column 80", {{3, at_col(76, "!!!!!")}}, 0, {{3, 76, 5, "I"}}},
      {"one mark in column 80", {{3, at_col(80, "#")}}, 0, {{3, 80, 1, "N"}}},
      {"a run at the end of a short line", {{4, "ab%%"}}, 0, {{4, 3, 2, "A"}}},
      {"a date of ten", {{5, "&&&&&&&&&&##"}}, 0, {{5, 1, 10, "D"}, {5, 11, 2, "N"}}},
      {"text past column 80 is not looked at",
       {{6, std::string(80, ' ') + "###"}, {7, "#"}},
       0,
       {{7, 1, 1, "N"}}},
      {"reading order across pages",
       {{25, "%"}, {3, "!" + at_col(8, "#")}},
       20,
       {{3, 1, 1, "I"}, {3, 9, 1, "N"}, {25, 1, 1, "A"}}},
      {"lines past scan_limit + 20 are left", {{1, "%"}, {41, "#"}}, 20, {{1, 1, 1, "A"}}},
      {"scan_limit reaches the line", {{1, "%"}, {45, "#"}}, 25, {{1, 1, 1, "A"}, {45, 1, 1, "N"}}},
      {"never beyond line 200", {{200, "&&&&&&&&&&"}, {201, "###"}}, 190, {{200, 1, 10, "D"}}},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.what);
    // paint removes nothing, so lines of the case before would be scanned again.
    for (auto& line : c_.img.image_line) line.clear();
    c_.ft.clear_all();
    c_.img.scan_limit = cs.scan_limit;
    paint(cs.lines);
    EXPECT_EQ(FIELDSCAN(c_), Stage::FieldWalk);
    EXPECT_EQ(c_.ft.field_count, static_cast<int>(cs.want.size()));
    EXPECT_EQ(table(c_.ft.field_count), cs.want);
    EXPECT_EQ(c_.ft.current_field, 0);
    EXPECT_EQ(c_.img.page_offset, 0);
    // Row 21 held the wait message during the scan; it and the rows down to 24 must be blank when
    // the scan is through.
    for (int r = 21; r <= 24; ++r) EXPECT_EQ(screen_.row_text(r), std::string(80, ' ')) << r;
  }
}

TEST_F(Scan, EntriesKeepTheirDefinitionsByNumber) {
  for (int k = 1; k <= 2; ++k) {
    c_.ft.field_name[k] = "OLD" + std::to_string(k);
    c_.ft.field_sheet_col[k] = static_cast<int16_t>(10 + k);
    c_.ft.field_req[k] = 'M';
    c_.ft.field_help[k] = "help " + std::to_string(k);
    c_.ft.field_low[k] = "1";
    c_.ft.field_high[k] = "9";
    c_.ft.field_line[k] = 50;
  }
  // The k-th field in reading order takes over entry k. Position, length and type are written anew
  // and both limits emptied, while name, column, requirement and help text stay with the number.
  paint({{2, at_col(5, "###")}, {3, "%"}});
  EXPECT_EQ(FIELDSCAN(c_), Stage::FieldWalk);
  EXPECT_EQ(table(2), (std::vector<Field>{{2, 5, 3, "N"}, {3, 1, 1, "A"}}));
  for (int k = 1; k <= 2; ++k) {
    EXPECT_EQ(c_.ft.field_name[k], "OLD" + std::to_string(k));
    EXPECT_EQ(c_.ft.field_sheet_col[k], 10 + k);
    EXPECT_EQ(c_.ft.field_req[k], 'M');
    EXPECT_EQ(c_.ft.field_help[k], "help " + std::to_string(k));
    EXPECT_EQ(c_.ft.field_low[k], "");
    EXPECT_EQ(c_.ft.field_high[k], "");
  }
}

TEST_F(Scan, NoFieldGoesBackToTheEditorOnPageOne) {
  // A page and a cursor away from the start, so that the return to page 1, row 1, column 1 shows.
  c_.img.page_offset = 40;
  c_.img.cursor_row = 7;
  c_.img.cursor_col = 9;
  paint({{1, "plain text"}, {3, "   "}});
  EXPECT_EQ(FIELDSCAN(c_), Stage::EditorEntry);
  EXPECT_EQ(c_.img.page_offset, 0);
  EXPECT_EQ(c_.img.cursor_row, 1);
  EXPECT_EQ(c_.img.cursor_col, 1);
  EXPECT_EQ(screen_.text(1, 1, 10), "plain text");
  EXPECT_EQ(screen_.row_text(21), std::string(80, ' '));
  EXPECT_EQ(c_.img.image_line[3], std::string(80, ' '));  // padded for the editor
  EXPECT_EQ(c_.img.image_line[201], std::string(80, ' '));
  EXPECT_EQ(screen_.bells(), 0);
}

TEST_F(Scan, ShortDateFieldIsShownBlinkingOnItsPage) {
  c_.img.scan_limit = 20;
  paint({{1, "%%"}, {27, "Date " + std::string(9, '&')}});
  scan_to_pause();
  EXPECT_EQ(c_.img.page_offset, 20);
  EXPECT_EQ(screen_.text(21, 25, 31), "Date length must be at least 10");
  EXPECT_EQ(screen_.at(21, 25).attr, 0x1C);
  EXPECT_EQ(screen_.text(7, 1, 14), "Date &&&&&&&&&");
  for (int col = 6; col <= 14; ++col) EXPECT_EQ(screen_.at(7, col).attr, 0x90) << col;
  // The columns on either side keep the normal colour, so the blinking covers the field and no
  // more.
  EXPECT_EQ(screen_.at(7, 5).attr, 0x17);
  EXPECT_EQ(screen_.at(7, 15).attr, 0x17);
  EXPECT_EQ(screen_.bells(), 1);
}

TEST_F(Scan, ShortDateFieldLeavesTheCursorOnIt) {
  c_.img.scan_limit = 20;
  paint({{1, "%%"}, {27, "Date " + std::string(9, '&')}});
  EXPECT_EQ(scan_then_enter(), Stage::EditorLoop);
  EXPECT_EQ(c_.img.page_offset, 20);
  EXPECT_EQ(c_.img.cursor_row, 7);
  EXPECT_EQ(c_.img.cursor_col, 6);
  // For a new image the count is back at 0, so the next scan numbers the fields from 1 again.
  EXPECT_EQ(c_.ft.current_field, 0);
  EXPECT_EQ(screen_.at(7, 6).attr, 0x17);  // the page drawn again
  EXPECT_EQ(screen_.text(7, 1, 14), "Date &&&&&&&&&");
  EXPECT_EQ(c_.img.image_line[2], std::string(80, ' '));
  EXPECT_NE(screen_.row_text(25), std::string(80, ' '));  // the key legend is back
}

TEST_F(Scan, TheTwoHundredFiftySeventhFieldStopsTheScan) {
  // Forty one-character fields a line: lines 1..7 hold 280.
  std::string forty;
  // The marks stand in the odd columns, mark i in column 2i - 1, and the blank after each keeps it
  // a field of its own.
  for (int i = 0; i < 40; ++i) forty += "% ";
  for (int n = 1; n <= 7; ++n) c_.img.image_line[n] = forty;
  scan_to_pause();
  EXPECT_EQ(screen_.text(21, 19, 36), "Looking for DATA fields. Please wait");
  EXPECT_EQ(screen_.at(21, 19).attr, 0x1E);
  EXPECT_EQ(screen_.text(24, 1, 13), "#fields > 256");
  EXPECT_EQ(screen_.at(24, 1).attr, 0x1C);
  EXPECT_EQ(screen_.bells(), 1);

  // The first run filled the table before it stopped at the pause; the second starts from an empty
  // table over the same lines.
  c_.ft.clear_all();
  EXPECT_EQ(scan_then_enter(), Stage::EditorEntry);
  EXPECT_EQ(c_.ft.field_count, kMaxFields);
  EXPECT_EQ(table(kMaxFields).back(), (Field{7, 31, 1, "A"}));  // 6 x 40 + 16
  EXPECT_EQ(c_.ft.current_field, 0);
  EXPECT_EQ(c_.img.page_offset, 0);
}

TEST_F(Scan, TwoHundredFiftySixFieldsAreAccepted) {
  std::string forty;
  for (int i = 0; i < 40; ++i) forty += "# ";
  for (int n = 1; n <= 6; ++n) c_.img.image_line[n] = forty;
  // 32 characters hold 16 marks, and 6 x 40 + 16 = 256 just fills the table, which is still
  // accepted.
  c_.img.image_line[7] = forty.substr(0, 32);
  EXPECT_EQ(FIELDSCAN(c_), Stage::FieldWalk);
  EXPECT_EQ(c_.ft.field_count, kMaxFields);
}

TEST_F(Scan, PagedImageKeepsItsTable) {
  load_paged({{3, at_col(10, "####")}, {45, std::string(10, '&')}},
             {{3, 10, 4, "N"}, {45, 1, 10, "D"}});
  // The limit stands at the last line that holds text.
  EXPECT_EQ(c_.img.scan_limit, 45);
  c_.ft.field_col[1] = 11;  // the scan must not put it right
  EXPECT_EQ(FIELDSCAN(c_), Stage::NewFieldPass);
  EXPECT_EQ(c_.ft.current_field, 2);
  EXPECT_EQ(c_.ft.field_count, 2);
  EXPECT_EQ(table(2), (std::vector<Field>{{3, 11, 4, "N"}, {45, 1, 10, "D"}}));
  EXPECT_EQ(c_.ft.field_low[1], "@UNIQUE");
  // The paged scan leaves no line in memory; the image is in its records in the scratch file, from
  // which pages can be read again.
  for (int n = 1; n <= 201; ++n) EXPECT_EQ(c_.img.image_line[n], "") << n;
}

TEST_F(Scan, PagedImageWithAnEmptyTableGoesBack) {
  load_paged({{1, "title"}, {30, "more"}}, {});
  c_.img.page_offset = 20;
  EXPECT_EQ(FIELDSCAN(c_), Stage::EditorEntry);
  EXPECT_EQ(c_.img.page_offset, 0);
  EXPECT_EQ(c_.img.image_line[1].substr(0, 5), "title");
  EXPECT_EQ(c_.img.image_line[30], "");  // only page 1 in memory
  EXPECT_EQ(screen_.text(1, 1, 5), "title");
  EXPECT_EQ(screen_.bells(), 0);
}

TEST_F(Scan, PagedImageShortDateGivesTheCountBack) {
  load_paged({{2, "%%"}, {63, at_col(4, "&&&")}}, {{2, 1, 2, "A"}, {63, 4, 3, "D"}});
  EXPECT_EQ(scan_then_enter(), Stage::EditorLoop);
  // Unlike the new image, which goes back to 0, a paged image needs its count kept, since its
  // table was loaded and not built by the scan.
  EXPECT_EQ(c_.ft.current_field, 2);
  EXPECT_EQ(table(2), (std::vector<Field>{{2, 1, 2, "A"}, {63, 4, 3, "D"}}));
  EXPECT_EQ(c_.img.page_offset, 60);
  EXPECT_EQ(c_.img.cursor_row, 3);
  EXPECT_EQ(c_.img.cursor_col, 4);
  EXPECT_EQ(c_.img.image_line[63].substr(0, 6), "   &&&");
  EXPECT_EQ(c_.img.image_line[2], "");  // off the page: in its record only
}

}  // namespace
}  // namespace fielddefs
