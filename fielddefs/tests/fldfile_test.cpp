/*
 * Checks how a field names file becomes the numbered names and columns in c_.dlg, how a name is
 * looked up there, and how the prompt and the field dialog use the entries. read_fld_file fills
 * the tables from a file that is already open, FLDFILE asks for the file name first, and
 * FIELDDIALOG reaches that prompt by F1 and offers the entries by F2. A file that is read replaces
 * the tables; leaving the prompt or giving a refused name keeps them.
 */
#include "fielddefs/fldfile.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dialogs/tests/ui_fixture.h"
#include "fielddefs/dialog.h"
#include "fielddefs/tests/field_image.h"

namespace fielddefs {
namespace {

namespace key = console::key;
using Entry = std::pair<std::string, int>;  // name, column

std::string lines(int n, const std::string& prefix = "A N") {
  std::string s;
  for (int i = 1; i <= n; ++i) s += prefix + std::to_string(i) + "\r\n";
  return s;
}

class FldFile : public dialogs::testing::UiTest {
 protected:
  FldFile() { c_.hb.set_text(core::Item::data_path, "C:"); }

  // The file is opened and closed here because read_fld_file takes the number of an open file. A
  // failed ASSERT leaves only this helper; the calling test goes on.
  void read_text(const std::string& text) {
    write_file("NAMES.FLD", text);
    ASSERT_EQ(dos_.open_input(30, "NAMES.FLD"), 0);
    read_fld_file(c_, 30);
    dos_.close(30);
  }
  // Entries count from 1, like the lines of the file.
  std::vector<Entry> entries(int n) const {
    std::vector<Entry> v;
    for (int i = 1; i <= n; ++i) v.push_back({c_.dlg.fld_names[i], c_.dlg.fld_cols[i]});
    return v;
  }
  std::string row(int r) const { return screen_.row_text(r); }
};

TEST_F(FldFile, LinesBecomeNamesAndColumns) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<Entry> want;  // entries 1..n; the one after is empty
    int count;                // fld_name_count
  };
  // Column letters count in base 26: AB is 26 + 2 = 28, IV is 9 x 26 + 22 = 256, and IW would be
  // 257, so it gives 0. fld_name_count stops at the first empty name, which is why a short first
  // line gives 0 although entry 2 is filled. The split literals keep a hex escape from taking in
  // the letter after it, and the lengths given to std::string keep the zero byte inside.
  const std::vector<Case> cases = {
      {"a blank before the letter", " AZIPCODE\r\n", {{"ZIPCODE", 1}}, 1},
      {"a blank after the letter", "A ZIPCODE\r\n", {{"ZIPCODE", 1}}, 1},
      {"two letters", "ABNAME\r\n", {{"NAME", 28}}, 1},
      {"letters that are not a column", "A1NAME\r\nIWTOO\r\n", {{"NAME", 0}, {"TOO", 0}}, 2},
      {"the last column", "IVLAST\r\n", {{"LAST", 256}}, 1},
      {"only characters 3 to 12 make the name", "B 1234567890ABCD\r\n", {{"1234567890", 2}}, 1},
      {"a 14-character line", "C ABCDEFGHIJKL\r\n", {{"ABCDEFGHIJ", 3}}, 1},
      {"blanks around the name, small letters", "D   zip code  \r\n", {{"ZIP CODE", 4}}, 1},
      {"line ends of LF alone", "A X\nB Y\n", {{"X", 1}, {"Y", 2}}, 2},
      {"no line end after the last", "A X\r\nB Y", {{"X", 1}, {"Y", 2}}, 2},
      {"a short line has no name", "A\r\nB Y\r\n", {{"", 1}, {"Y", 2}}, 0},
      {"an empty line ends the names offered",
       "A X\r\n\r\nB Y\r\n",
       {{"X", 1}, {"", 0}, {"Y", 2}},
       1},
      {"a byte 26 ends the file",
       "A X\r\n\x1a"
       "B Y\r\n",
       {{"X", 1}},
       1},
      {"a byte 26 inside a line ends it", "A X\x1aJUNK\r\nB Y\r\n", {{"X", 1}}, 1},
      {"binary bytes stay bytes",
       std::string("\x01\xff"
                   "a\0b\x80\r\n",
                   8),
       {{std::string("A\0B\x80", 4), 0}},
       1},
      {"an empty file", "", {}, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    read_text(k.text);
    const int n = static_cast<int>(k.want.size());
    EXPECT_EQ(entries(n), k.want);
    // The cases share the tables, so this also shows that a shorter file clears what a longer one
    // left: the one-line case "the last column" follows a case with two entries.
    EXPECT_EQ(c_.dlg.fld_names[n + 1], "");
    EXPECT_EQ(c_.dlg.fld_cols[n + 1], 0);
    EXPECT_EQ(fld_name_count(c_.dlg), k.count);
  }
}

TEST_F(FldFile, AtMost256LinesAreRead) {
  read_text(lines(300));
  EXPECT_EQ(fld_name_count(c_.dlg), 256);
  EXPECT_EQ(c_.dlg.fld_names[256], "N256");
  EXPECT_EQ(fld_entry_of(c_.dlg, "N257"), 0);
  // A shorter file read next leaves nothing of the longer one.
  read_text(lines(3, "B M"));
  EXPECT_EQ(fld_name_count(c_.dlg), 3);
  EXPECT_EQ(entries(4), (std::vector<Entry>{{"M1", 2}, {"M2", 2}, {"M3", 2}, {"", 0}}));
  EXPECT_EQ(c_.dlg.fld_names[256], "");
}

TEST_F(FldFile, EntryOfAName) {
  EXPECT_EQ(fld_entry_of(c_.dlg, "X"), 0);  // no file read
  // The empty second line still takes up entry 2, so BAD is entry 3 and Y entry 4.
  read_text("A X\r\n\r\nIWBAD\r\nC  Y\r\n");
  struct {
    std::string name;
    int entry;
  } cases[] = {{"X", 1}, {" Y ", 4}, {"BAD", 3}, {"Z", 0}, {"", 0}, {"x", 0}};
  // The search goes on past the empty entry, trims the name it is given and minds the case of
  // letters. An empty name gives 0, not the empty entry 2.
  for (const auto& k : cases) EXPECT_EQ(fld_entry_of(c_.dlg, k.name), k.entry) << k.name;
}

TEST_F(FldFile, PromptReadsTheNamedFile) {
  write_file("NAMES.FLD", "A ID\r\nB NAME\r\n");
  // The typed name has neither capitals nor an ending, yet it must find NAMES.FLD.
  keys_.text("names").add(key::Enter);
  FLDFILE(c_);
  EXPECT_EQ(entries(2), (std::vector<Entry>{{"ID", 1}, {"NAME", 2}}));
  const console::Screen& asked = seen(0);
  EXPECT_EQ(asked.text(22, 1, 15), "FIELD FILENAME:");
  EXPECT_EQ(asked.at(22, 1).attr, 0x71);
  EXPECT_EQ(asked.text(23, 1, 40), "Enter the name of the file that contains");
  EXPECT_EQ(row(22), std::string(80, ' '));
  EXPECT_FALSE(dos_.is_open(30));
}

TEST_F(FldFile, RefusedNamesAskAgain) {
  struct Case {
    const char* what;
    std::string typed;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a missing file", "nosuch", "Filename not found"},
      {"a directory of that name", "adir", "Filename not found"},
      {"a refused character", "a+b", "Invalid filename"},
      {"a bad drive", "1:XY", "Invalid drive"},
  };
  // Typing "adir" leads to ADIR.FLD, which exists but cannot be read as a file, so the answer is
  // the same as for a name that is not there.
  std::filesystem::create_directory(root_ / "ADIR.FLD");
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    read_text("A KEPT\r\n");
    watched_.seen.clear();
    keys_.text(k.typed).add(key::Enter).add(key::Esc);
    FLDFILE(c_);
    const console::Screen& again = seen(watched_.seen.size() - 1);  // at the Esc
    EXPECT_EQ(again.text(25, 1, k.message.size()), k.message);
    EXPECT_EQ(again.text(22, 1, 16), "FIELD FILENAME: ");
    EXPECT_EQ(again.text(22, 17, 8), std::string(8, ' '));  // asked from empty
    EXPECT_EQ(entries(1), (std::vector<Entry>{{"KEPT", 1}}));
    EXPECT_EQ(row(22), std::string(80, ' '));
  }
}

TEST_F(FldFile, LeavingKeepsTheTables) {
  // Left leaves the prompt because the answer is empty and the cursor stands on its first
  // position.
  for (const auto k : {key::Esc, key::Up, key::Left}) {
    read_text("A KEPT\r\n");
    keys_.add(k);
    FLDFILE(c_);
    EXPECT_EQ(entries(1), (std::vector<Entry>{{"KEPT", 1}}));
    EXPECT_EQ(row(22), std::string(80, ' '));
    EXPECT_EQ(row(25), std::string(80, ' '));
  }
}

TEST_F(FldFile, NamePromptReadsItWithF1AndOffersItsNamesAndColumns) {
  testing::load_image(c_, 1, {{1, "%%%%"}}, {{1, 1, 4, "A", ""}});
  c_.ft.current_field = 1;
  c_.ft.field_sheet_col[1] = 0;  // no column yet: the file's is offered
  write_file("NAMES.FLD", "A ID\r\nABZIPCODE\r\n");
  // F1 and the file; F2 and the second name; Esc at the column, then at
  // the name prompt.
  keys_.add(key::F(1)).text("names").add(key::Enter);
  // F2 starts at the first name, Right goes on to ZIPCODE, and Enter takes it and leads to the
  // column question.
  keys_.add(key::F(2)).add(key::Right).add(key::Enter).add(key::Esc).add(key::Esc);
  EXPECT_EQ(FIELDDIALOG(c_), DialogEnd::Back);
  EXPECT_EQ(entries(2), (std::vector<Entry>{{"ID", 1}, {"ZIPCODE", 28}}));
  bool offered = false;
  for (const auto& s : watched_.seen)
    offered = offered ||
              (s.text(21, 1, 18) == "FIELD NAME:ZIPCODE" && s.text(21, 27, 10) == "COLUMN: AB");
  // The name and its column share row 21. AB is the file's column 28 shown as letters, offered
  // because the field had none of its own.
  EXPECT_TRUE(offered);
}

}  // namespace
}  // namespace fielddefs
