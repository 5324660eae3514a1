/*
 * Checks the help viewer XELODOC on small hand-made help files, then checks the help file that
 * ships with the designer. The first group writes xelodoc1.seq into the fixture's directory,
 * queues the keys, calls XELODOC and looks at the screen copies taken at the key reads. A script
 * has to end the viewer with Esc, or with one key where the file is rejected, since a message
 * waits for a key too. The second group copies the shipped file into the same place, then reads it
 * item by item or shows it through XELODOC.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/constants.h"
#include "dialogs/fis.h"
#include "dialogs/tests/ui_fixture.h"

namespace dialogs {
namespace {

using testing::kBackground;
using testing::kText;
namespace key = console::key;

class Xelodoc : public testing::UiTest {
 protected:
  void help_file(const std::string& bytes) { write_file("xelodoc1.seq", bytes); }
  // Compares the attribute as well as the character, so a blank left in inverse colours counts as
  // not cleared.
  bool screen_blank() const {
    for (int r = 1; r <= 25; ++r)
      for (int col = 1; col <= 80; ++col)
        if (screen_.at(r, col) != console::Cell{' ', normal_}) return false;
    return true;
  }
  const uint8_t normal_ = console::make_attr(kText, kBackground);
  const uint8_t inverse_ = console::make_attr(kBackground, kText);
};

TEST_F(Xelodoc, MarksSetRowColumnAndColours) {
  help_file("1\r\n1,7\r\n7\r\n%10\r\n#30\r\n@TITLE\r\nMORE\r\n!\r\n\"  two, three\"\r\n\r\n");
  keys_.add(key::Esc);
  XELODOC(c_);
  const console::Screen& s = seen(0);
  EXPECT_EQ(s.text(10, 30, 5), "TITLE");
  EXPECT_EQ(s.at(10, 30).attr, inverse_);
  EXPECT_EQ(s.text(11, 30, 4), "MORE");
  EXPECT_EQ(s.at(11, 30).attr, inverse_);
  EXPECT_EQ(s.text(12, 1, 80), std::string(80, ' '));  // "!" alone draws nothing
  EXPECT_EQ(s.text(13, 30, 12), "  two, three");
  EXPECT_EQ(s.at(13, 32).attr, normal_);
  EXPECT_EQ(s.text(1, 1, 80), std::string(80, ' '));
  EXPECT_FALSE(s.cursor_visible());
  EXPECT_TRUE(screen_blank());  // Esc leaves the screen blank
  // File number 2 is the one the viewer reads through; it has to be closed again by the time
  // XELODOC returns.
  EXPECT_FALSE(dos_.is_open(2));
}

TEST_F(Xelodoc, OnePageBellsForPagingAndCharacters) {
  help_file("1\r\n1,1\r\n1\r\nONLY\r\n");
  keys_.add(key::PgUp).add(key::PgDn).text("x").add(key::Up).add(key::F(1)).add(key::Esc);
  XELODOC(c_);
  // PgUp, PgDn and "x" ring the bell; Up and F1 are ignored silently.
  EXPECT_EQ(screen_.bells(), 3);
  EXPECT_TRUE(keys_.empty());
  EXPECT_EQ(seen(5).text(1, 1, 4), "ONLY");
}

TEST_F(Xelodoc, PagesTurnAndMarksStartAfreshOnEachPage) {
  help_file("2\n1,3\n4,4\n4\n%5\n#10\n@FIRST\nSECOND\n");  // bare line feeds are read too
  keys_.add(key::PgDn).add(key::PgDn).add(key::PgUp).add(key::Esc);
  XELODOC(c_);
  EXPECT_EQ(seen(0).text(5, 10, 5), "FIRST");
  EXPECT_EQ(seen(1).text(1, 1, 6), "SECOND");
  EXPECT_EQ(seen(1).at(1, 1).attr, normal_);
  EXPECT_EQ(seen(1).text(5, 10, 5), "     ");
  EXPECT_EQ(seen(2).text(1, 1, 6), "SECOND");  // PgDn on the last page: bell only
  EXPECT_EQ(seen(3).text(5, 10, 5), "FIRST");
  EXPECT_EQ(screen_.bells(), 1);
}

TEST_F(Xelodoc, BadHelpFilesShowAMessageAndReturn) {
  // One line more than the 205 the viewer accepts, with the lines really present, so the count
  // alone is the reason for the refusal.
  const std::string two_hundred_six = [] {
    std::string s = "1\r\n1,1\r\n206\r\n";
    for (int i = 0; i < 206; ++i) s += "x\r\n";
    return s;
  }();
  struct {
    const char* what;
    std::string bytes;  // empty: no file at all
    std::string message;
  } cases[] = {
      {"missing", "", "Help file xelodoc1.seq not found"},
      {"empty", "\r\n", "Help file xelodoc1.seq is not in order"},
      {"no pages", "0\r\n1\r\nA\r\n", "Help file xelodoc1.seq is not in order"},
      {"eleven pages", "11\r\n", "Help file xelodoc1.seq is not in order"},
      {"206 lines", two_hundred_six, "Help file xelodoc1.seq is not in order"},
      {"line number past L", "1\r\n1,3\r\n2\r\nA\r\nB\r\n",
       "Help file xelodoc1.seq is not in order"},
      {"line number 0", "1\r\n0,1\r\n1\r\nA\r\n", "Help file xelodoc1.seq is not in order"},
      {"first after last", "1\r\n2,1\r\n2\r\nA\r\nB\r\n", "Help file xelodoc1.seq is not in order"},
      {"fewer lines than said", "1\r\n1,1\r\n3\r\nA\r\n", "Help file xelodoc1.seq is not in order"},
      {"not a number", "one\r\n1,1\r\n1\r\nA\r\n", "Help file xelodoc1.seq is not in order"},
      {"a fraction", "1.5\r\n1,1\r\n1\r\nA\r\n", "Help file xelodoc1.seq is not in order"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // Removes the file of the round before, so that an empty entry really means no file.
    std::filesystem::remove(root_ / "xelodoc1.seq");
    if (!k.bytes.empty()) help_file(k.bytes);
    watched_.seen.clear();
    // The message waits for one key, which is used up, and then the screen is cleared.
    keys_.text("z");
    XELODOC(c_);
    ASSERT_EQ(watched_.seen.size(), 1u);
    const std::string row = seen(0).row_text(12);
    EXPECT_NE(row.find(k.message), std::string::npos) << row;
    EXPECT_NE(seen(0).row_text(14).find("Press any key"), std::string::npos);
    EXPECT_TRUE(screen_blank());
    EXPECT_FALSE(dos_.is_open(2));
    EXPECT_TRUE(keys_.empty());
  }
}

TEST_F(Xelodoc, TheHelpFileBesideTheProgramsServesWhenDriveCHasNone) {
  const std::filesystem::path install = dos_.root() / "install";
  std::filesystem::create_directory(install);
  std::ofstream(install / "xelodoc1.seq", std::ios::binary) << "1\r\n1,1\r\n1\r\nINSTALLED\r\n";
  // The program directory is tried when the first open reports file not found.
  c_.program_dir = install;
  keys_.add(key::Esc);
  XELODOC(c_);
  EXPECT_EQ(seen(0).text(1, 1, 9), "INSTALLED");
  // One in the current directory comes first.
  help_file("1\r\n1,1\r\n1\r\nLOCAL\r\n");
  keys_.add(key::Esc);
  XELODOC(c_);
  EXPECT_EQ(seen(1).text(1, 1, 5), "LOCAL");
  EXPECT_FALSE(dos_.is_open(2));
}

// The help file that ships with the designer.
class ShippedHelp : public testing::UiTest {
 protected:
  // Read in binary so the line ends arrive unchanged. A file that cannot be opened gives an empty
  // string, which the first test refuses.
  static std::string bytes() {
    std::ifstream in(std::string(XELO_DEMO_DIR) + "/xelodoc1.seq", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(ShippedHelp, HasCrLfLineEnds) {
  const std::string b = bytes();
  ASSERT_FALSE(b.empty());
  for (size_t i = 0; i < b.size(); ++i)
    if (b[i] == '\n') {
      ASSERT_TRUE(i > 0 && b[i - 1] == '\r') << "byte " << i;
    }
  EXPECT_EQ(b.substr(b.size() - 2), "\r\n");
}

TEST_F(ShippedHelp, ParsesAndEveryPageFitsTheScreen) {
  write_file("xelodoc1.seq", bytes());
  ASSERT_EQ(dos_.open_input(2, "xelodoc1.seq"), 0);
  // Reads the tables in the viewer's order: page count, a first and last line for each page, line
  // count, lines. Numbers are read as double and cut to int.
  double v = 0;
  ASSERT_EQ(dos_.read_number(2, v), 0);
  const int pages = static_cast<int>(v);
  ASSERT_GE(pages, 2);
  ASSERT_LE(pages, 10);
  // Entry 0 stays unused here and in line, so pages and lines keep their numbers from 1.
  std::vector<std::pair<int, int>> range(static_cast<size_t>(pages) + 1);
  for (int p = 1; p <= pages; ++p) {
    ASSERT_EQ(dos_.read_number(2, v), 0);
    range[p].first = static_cast<int>(v);
    ASSERT_EQ(dos_.read_number(2, v), 0);
    range[p].second = static_cast<int>(v);
  }
  ASSERT_EQ(dos_.read_number(2, v), 0);
  const int lines = static_cast<int>(v);
  ASSERT_LE(lines, 205);
  std::vector<std::string> line(static_cast<size_t>(lines) + 1);
  for (int i = 1; i <= lines; ++i) ASSERT_EQ(dos_.read_item(2, line[i]), 0) << i;
  // The viewer stops after the stated number of lines, so surplus lines would go unseen there;
  // here they fail.
  EXPECT_TRUE(dos_.at_eof(2));
  dos_.close(2);

  for (int p = 1; p <= pages; ++p) {
    SCOPED_TRACE("page " + std::to_string(p));
    ASSERT_GE(range[p].first, 1);
    ASSERT_LE(range[p].first, range[p].second);
    ASSERT_LE(range[p].second, lines);
    if (p > 1) {
      // Pages must follow on without gap or overlap, which the viewer itself does not ask for:
      // after 1,20 the next page starts at 21.
      EXPECT_EQ(range[p].first, range[p - 1].second + 1);
    }
    // Follows the placing rules of the viewer's draw_page: start at 1,1 on each page, let % and #
    // move without drawing, and go down one row for other lines, empty ones included.
    int row = 1, col = 1;
    std::set<int> rows_used;
    for (int n = range[p].first; n <= range[p].second; ++n) {
      const std::string& s = line[n];
      if (!s.empty() && (s[0] == '%' || s[0] == '#')) {
        (s[0] == '%' ? row : col) = std::stoi(s.substr(1));
        continue;
      }
      // A leading "!" or "@" is not drawn, so it does not count towards the width.
      const size_t drawn = s.size() - (!s.empty() && (s[0] == '!' || s[0] == '@') ? 1 : 0);
      EXPECT_LE(row, 25) << s;
      // The last column used is col + drawn - 1: 51 characters from column 30 end exactly at 80.
      EXPECT_LE(col + static_cast<int>(drawn) - 1, 80) << s;
      if (drawn > 0) {
        // A % mark can lead back to a row already written; insert reports false for the second
        // text there.
        EXPECT_TRUE(rows_used.insert(row).second) << "row drawn twice: " << s;
      }
      ++row;
    }
  }
}

// The help names the keys' marks and the special-character modes as the
// painter itself shows them (legend and mode line).
TEST_F(ShippedHelp, NamesMarksAndModesAsThePainterShowsThem) {
  write_file("xelodoc1.seq", bytes());
  ASSERT_EQ(dos_.open_input(2, "xelodoc1.seq"), 0);
  std::vector<std::string> items;
  // The counts and ranges at the head come in as items too, which does no harm since the search
  // goes by how a line begins.
  for (std::string s; !dos_.at_eof(2) && dos_.read_item(2, s) == 0;) items.push_back(s);
  dos_.close(2);
  auto has_line = [&](const std::string& start) {
    for (const auto& s : items)
      if (s.rfind(start, 0) == 0) return true;
    return false;
  };
  // F2 to F5 occur twice with different labels, once as marks and once as modes, so the file needs
  // a line for both. F5 and F6 share label 5.
  struct {
    std::string key;
    size_t label;  // entry of label_table
  } cases[] = {
      {"  F2   ", 15}, {"  F3   ", 16}, {"  F4   ", 17}, {"  F5   ", 18},  // the marks
      {"  F1   ", 1},  {"  F2   ", 2},  {"  F3   ", 3},  {"  F4   ", 4},   // the modes
      {"  F5   ", 5},  {"  F6   ", 5},  {"  F7   ", 6},
  };
  for (const auto& k : cases) {
    const std::string want = k.key + std::string(core::label_table[k.label]);
    EXPECT_TRUE(has_line(want)) << want;
  }
}

TEST_F(ShippedHelp, EveryPageShowsItsFooterAndPagingStopsAtTheEnds) {
  write_file("xelodoc1.seq", bytes());
  keys_.add(key::PgUp);
  // The viewer takes at most 10 pages, so nine turns reach the last one and ten PgDn surely run
  // past the end.
  for (int i = 0; i < 10; ++i) keys_.add(key::PgDn);
  keys_.add(key::Esc);
  XELODOC(c_);
  // Counts the pages by their different top rows; two pages with the same title would count as one
  // and upset the bell sum.
  std::set<std::string> titles;
  for (const auto& s : watched_.seen) {
    EXPECT_NE(s.row_text(24).find("<PgDn>"), std::string::npos);
    EXPECT_NE(s.row_text(25).find("<ESC>"), std::string::npos);
    EXPECT_EQ(s.at(1, 1).attr, console::make_attr(kBackground, kText));
    titles.insert(s.row_text(1));
  }
  const int pages = static_cast<int>(titles.size());
  EXPECT_GE(pages, 2);
  // One bell for PgUp on page 1, and one for each PgDn that cannot turn: with 3 pages, 2 of the 10
  // turn and 8 ring, 9 in all.
  EXPECT_EQ(screen_.bells(), 1 + (10 - (pages - 1)));
}

}  // namespace
}  // namespace dialogs
