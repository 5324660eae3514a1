// The pass before the ESC menu, the menu and its four ways on.
#include "painter/escmenu.h"

#include "core/screenio.h"
#include "painter/tests/painter_fixture.h"

namespace painter::testing {
namespace {

using core::Stage;

// Runs the pass and the menu; a script that runs out leaves the menu on the
// screen as it stood.
class EscMenu : public Painter {
 protected:
  Stage menu(const std::string& answers) {
    text(answers);
    try {
      return painter::esc_menu(c());
    } catch (const console::ScriptExhausted&) {
      return Stage::EscMenu;
    }
  }
};

TEST_F(EscMenu, TheMenuWithItsExplanationUnderThePage) {
  new_image();
  c().img.image_line[1] = line_with("text");
  EXPECT_EQ(menu(""), Stage::EscMenu);
  const std::string row21 = screen_.row_text(21);
  for (const char* choice : {"SAVE", "CONTINUE", "RESTART", "QUIT"})
    EXPECT_NE(row21.find(choice), std::string::npos) << choice;
  EXPECT_EQ(screen_.text(24, 1, 74),
            "SAVE allows you to store what you have done in this module and move onward");
  EXPECT_EQ(screen_.row_text(22), blanks());
  EXPECT_EQ(screen_.row_text(23), blanks());
  EXPECT_EQ(screen_.text(25, 1, 79), std::string(79, ' '));
}

TEST_F(EscMenu, ChoicesLeadToTheirStages) {
  const struct {
    std::string answers;
    Stage stage;
  } cases[] = {
      {"S", Stage::FieldScan},  {"R", Stage::Restart},  {"Q", Stage::Quit},
      {"C", Stage::EditorLoop}, {"\x1bQ", Stage::Quit},  // no choice: the menu again
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.answers);
    new_image();
    c().img.image_line[57] = line_with("only text", 30);
    EXPECT_EQ(menu(t.answers), t.stage);
    if (t.stage == Stage::FieldScan) {
      EXPECT_EQ(c().img.page_offset, 57);
    }
    if (t.stage != Stage::EditorLoop) {
      for (int r = 21; r <= 24; ++r) EXPECT_EQ(screen_.row_text(r), blanks()) << r;
    }
  }
}

TEST_F(EscMenu, SaveOfAnImageWithoutTextAsksAgain) {
  new_image();
  c().img.image_line[4] = "   ";  // blanks are no text
  EXPECT_EQ(menu("SQ"), Stage::Quit);
  EXPECT_EQ(screen_.text(25, 1, 20), "Must specify a field");
  EXPECT_EQ(screen_.at(25, 1).attr, kError);
  EXPECT_EQ(screen_.bells(), 1);
  EXPECT_EQ(c().img.page_offset, 0);
}

TEST_F(EscMenu, ContinueOnANewImagePadsTheLinesAndShowsPageOne) {
  new_image();
  c().img.page_offset = 20;
  c().img.cursor_row = 5;
  c().img.cursor_col = 9;
  c().img.image_line[1] = line_with("top");
  c().img.image_line[30] = line_with("second page");
  c().img.image_line[31] = "  ";
  EXPECT_EQ(menu("C"), Stage::EditorLoop);
  EXPECT_EQ(c().img.page_offset, 0);
  for (int n = 1; n <= core::kImageLines; ++n) EXPECT_EQ(c().img.image_line[n].size(), 80u) << n;
  EXPECT_EQ(c().img.image_line[30], line_with("second page"));
  EXPECT_EQ(screen_.text(1, 1, 3), "top");
  EXPECT_EQ(screen_.text(22, 1, 11), "Press <ESC>");
  EXPECT_EQ(screen_.text(25, 3, 4), "Help");
  EXPECT_EQ(c().img.cursor_row, 5);
  EXPECT_EQ(c().img.cursor_col, 9);
}

// With an existing image only the page shown lives in memory while painting;
// the pass and CONTINUE keep it so, whichever page the user left from.
TEST_F(EscMenu, ContinueOnAnExistingImageBringsBackPageOneFromTheScratchFile) {
  existing({{1, line_with("one")}, {21, line_with("twenty-one")}, {45, line_with("x")}}, {});
  type({key::PgDn});
  text("Z");
  run();
  EXPECT_EQ(menu("C"), Stage::EditorLoop);
  EXPECT_EQ(c().img.page_offset, 0);
  EXPECT_EQ(c().img.image_line[1], line_with("one"));
  for (int n = 21; n <= 200; ++n) EXPECT_TRUE(c().img.image_line[n].empty()) << n;
  EXPECT_EQ(line(21), line_with("Zwenty-one"));
  EXPECT_EQ(line(45), line_with("x"));
  EXPECT_EQ(screen_.text(1, 1, 3), "one");
}

// The pass reads every line and writes it back, CONTINUE reads page 1
// again: a few calls on the scratch file for all of it, and the file holds
// what was typed before Esc.
TEST_F(EscMenu, ThePassAndContinueCostAFewCallsOnTheScratchFile) {
  std::vector<std::pair<int, std::string>> lines;
  for (int n = 1; n <= 200; ++n) lines.emplace_back(n, line_with("line " + std::to_string(n)));
  image(3, lines, {});
  type({key::PgDn});
  text("Z");
  run();
  int calls = 0;
  dos_->set_faults({.on_call = [&calls](const std::filesystem::path& p, const char*) {
    calls += p.extension() == ".SCC";
  }});
  EXPECT_EQ(menu("C"), Stage::EditorLoop);
  EXPECT_LE(calls, 12);
  EXPECT_EQ(t_.read("TEST.SCC").substr(20 * 80, 80), line_with("Zine 21"));
  EXPECT_EQ(screen_.text(1, 1, 6), "line 1");
}

TEST_F(EscMenu, SaveOfAnExistingImageKeepsEveryLineForTheScan) {
  existing({{1, line_with("one")}, {150, line_with("last")}}, {});
  EXPECT_EQ(menu("S"), Stage::FieldScan);
  EXPECT_EQ(c().img.page_offset, 150);
  EXPECT_EQ(c().img.image_line[150], line_with("last"));
  EXPECT_EQ(line(150), line_with("last"));
}

}  // namespace
}  // namespace painter::testing
