// The loop: movement, paging, leaving, the status values, insert indicator.
#include "core/constants.h"
#include "core/screenio.h"
#include "painter/tests/painter_fixture.h"

namespace painter::testing {
namespace {

// A starting cell, one key, and the cell where the cursor must end up.
struct Move {
  int row, col;
  console::KeyEvent k;
  int to_row, to_col;
};

// Right from (20,80) returns to (1,1), and the page never turns. Tab stops lie at multiples of 8,
// so 7 goes to 8, 8 to 16, and 80 stays. Shift-Tab goes to the stop before the cursor, or to
// column 1 when there is none.
TEST_F(Painter, CursorStepsWrapInsideThePage) {
  const Move cases[] = {
      {20, 80, key::Right, 1, 1},   {5, 80, key::Right, 6, 1},     {1, 1, key::Left, 20, 80},
      {7, 1, key::Left, 6, 80},     {1, 9, key::Up, 20, 9},        {20, 9, key::Down, 1, 9},
      {1, 1, key::Tab, 1, 8},       {1, 7, key::Tab, 1, 8},        {1, 8, key::Tab, 1, 16},
      {1, 72, key::Tab, 1, 80},     {1, 79, key::Tab, 1, 80},      {1, 80, key::Tab, 1, 80},
      {1, 1, key::ShiftTab, 1, 1},  {1, 8, key::ShiftTab, 1, 1},   {1, 9, key::ShiftTab, 1, 8},
      {1, 16, key::ShiftTab, 1, 8}, {1, 17, key::ShiftTab, 1, 16}, {1, 24, key::ShiftTab, 1, 16},
      {9, 30, key::Home, 1, 1},     {9, 30, key::End, 20, 80},     {5, 30, key::Enter, 6, 1},
      {20, 30, key::Enter, 1, 1},   {3, 3, key::AltF(1), 3, 3},    {3, 3, key::AltF(2), 3, 3},
      {3, 3, key::CtrlF(5), 3, 3},
  };
  new_image();
  for (const auto& m : cases) {
    type({m.k});
    run_at(m.row, m.col);
    EXPECT_EQ(c().img.cursor_row, m.to_row) << m.k << " from " << m.row << "," << m.col;
    EXPECT_EQ(c().img.cursor_col, m.to_col) << m.k << " from " << m.row << "," << m.col;
  }
  // One check for the whole table: neither wrapping, nor a Tab that cannot move, nor a key without
  // a meaning may ring.
  EXPECT_EQ(screen_.bells(), 0);
}

TEST_F(Painter, EntryDrawsTheLegendsAndResetsTheCursor) {
  new_image();
  // Values left from an earlier session, which entering the editor has to reset.
  c().img.cursor_row = 7;
  c().ed.insert_mode = -1;
  run();
  EXPECT_EQ(c().img.cursor_row, 1);
  EXPECT_EQ(c().ed.insert_mode, 0);
  EXPECT_EQ(screen_.text(22, 1, 11), "Press <ESC>");
  EXPECT_EQ(screen_.text(25, 1, 6), "1 Help");
  EXPECT_EQ(screen_.cursor_row(), 1);
  EXPECT_EQ(screen_.cursor_col(), 1);
}

TEST_F(Painter, StatusNumbersAreLeftAlignedInThreeColumns) {
  new_image();
  // 180 is the offset of the tenth page. Each number fills three columns with two blanks between,
  // so the values start at columns 52, 57 and 62.
  c().img.page_offset = 180;
  type({key::End});
  run();
  EXPECT_EQ(screen_.text(24, 52, 13), "10   20   80 ");
  EXPECT_EQ(screen_.at(24, 52).attr, kPrompt);
  type({key::Home});
  c().img.page_offset = 0;
  run(false);
  // The shorter numbers must wipe the digits of the longer ones. Without the padding, page 1 after
  // page 10 would still read 10.
  EXPECT_EQ(screen_.text(24, 52, 13), "1    1    1  ");
}

TEST_F(Painter, EscAndOtherControlCodesLeaveTheEditor) {
  new_image();
  for (auto k : {key::Esc, key::CtrlC}) {
    type({key::Right, k});
    EXPECT_EQ(run(), core::Stage::EscMenu) << k;
  }
  keys_.add(console::PcKey{4, 0});  // Ctrl-D
  EXPECT_EQ(run(), core::Stage::EscMenu);
}

// Moving the cursor leaves insert mode. The indicator loses its colour as well as its text, or a
// coloured bar would remain on row 24.
TEST_F(Painter, LeftArrowEndsInsertModeAndBlanksTheIndicator) {
  new_image();
  type({key::Ins});
  run_at(3, 10);
  EXPECT_EQ(c().ed.insert_mode, -1);
  EXPECT_EQ(screen_.text(24, 1, 6), "Insert");
  EXPECT_EQ(screen_.at(24, 1).attr, kPrompt);
  type({key::Left});
  run(false);
  EXPECT_EQ(c().ed.insert_mode, 0);
  EXPECT_EQ(screen_.text(24, 1, 11), std::string(11, ' '));
  EXPECT_EQ(screen_.at(24, 1).attr, kNormal);
  EXPECT_EQ(c().img.cursor_col, 9);
}

TEST_F(Painter, CharacterKeysKeepInsertModeAndInsIsAToggle) {
  new_image();
  c().img.image_line[1] = line_with("abc");
  type({key::Ins});
  text("XY");
  run();
  EXPECT_EQ(c().img.image_line[1].substr(0, 6), "XYabc ");
  EXPECT_EQ(c().ed.insert_mode, -1);
  type({key::Ins});
  // run(false) goes on without the reset made on entry. With that reset, Ins would start from 0
  // and switch the mode on instead of off.
  run(false);
  EXPECT_EQ(c().ed.insert_mode, 0);
  EXPECT_EQ(screen_.text(24, 1, 6), std::string(6, ' '));
}

TEST_F(Painter, RowTwentyFourMessageIsErasedByTheNextKey) {
  new_image();
  core::SHOWERRKEEP(c(), 14);
  EXPECT_EQ(screen_.text(24, 1, 13), "#fields > 256");
  // Since this key does nothing itself, the blank row shows that the arrival of a key is enough to
  // erase the message.
  type({key::CtrlF(3)});  // a key without a meaning
  run(false);
  EXPECT_EQ(screen_.text(24, 1, 13), std::string(13, ' '));
}

TEST_F(Painter, PagingStopsAtTheFirstAndLastPage) {
  new_image();
  type({key::PgUp});
  run();
  EXPECT_EQ(c().img.page_offset, 0);
  EXPECT_EQ(screen_.bells(), 1);
  c().img.page_offset = 180;
  type({key::PgDn});
  run(false);
  EXPECT_EQ(c().img.page_offset, 180);
  EXPECT_EQ(screen_.bells(), 2);
}

TEST_F(Painter, PagingNewImageRedrawsAndKeepsEveryLineInMemory) {
  new_image();
  c().img.image_line[1] = line_with("first page");
  c().img.image_line[21] = line_with("second page", 5);
  // End first puts the cursor at (20,80), so finding it at (1,1) afterwards proves that paging
  // moved it.
  type({key::End, key::PgDn});
  run();
  EXPECT_EQ(c().img.page_offset, 20);
  EXPECT_EQ(c().img.cursor_row, 1);
  EXPECT_EQ(c().img.cursor_col, 1);
  EXPECT_EQ(c().img.scan_limit, 20);
  EXPECT_EQ(screen_.text(1, 1, 20), "    second page     ");
  EXPECT_EQ(screen_.text(22, 50, 12), "Page  Cursor");
  EXPECT_EQ(screen_.text(25, 3, 4), "Help");
  EXPECT_EQ(screen_.text(24, 52, 1), "2");
  EXPECT_EQ(c().img.image_line[1], line_with("first page"));
  type({key::PgUp});
  run(false);
  EXPECT_EQ(screen_.text(1, 1, 10), "first page");
  EXPECT_EQ(c().img.scan_limit, 20);  // only PgDn raises it
}

TEST_F(Painter, PagingExistingImageSwapsPagesThroughTheScratchFile) {
  existing({{1, line_with("one")}, {21, line_with("twenty-one")}, {41, line_with("forty-one")}},
           {});
  // In an existing image only the lines of the page shown are in memory. The others stay empty
  // strings until their page is loaded.
  EXPECT_TRUE(c().img.image_line[21].empty());
  text("X");
  type({key::PgDn});
  run();
  EXPECT_TRUE(c().img.image_line[1].empty());
  EXPECT_EQ(line(1), line_with("Xne"));  // parked with the change
  EXPECT_EQ(c().img.image_line[21], line_with("twenty-one"));
  EXPECT_EQ(screen_.text(1, 1, 10), "twenty-one");
  // The offset goes from 20 to 40, back to 20, then to 0. scan_limit keeps the highest value, 40,
  // and the edited first page must come back from its record.
  type({key::PgDn, key::PgUp, key::PgUp});
  run(false);
  EXPECT_EQ(c().img.page_offset, 0);
  EXPECT_EQ(c().img.scan_limit, 40);
  EXPECT_EQ(screen_.text(1, 1, 3), "Xne");
  EXPECT_TRUE(c().img.image_line[41].empty());
}

// load_mode 2 is painted as an existing image paged through the scratch
// file, with the field table kept.
TEST_F(Painter, LoadModeTwoPagesAndKeepsFieldsLikeLoadModeThree) {
  existing({{1, line_with("##")}, {21, line_with("page two")}}, {{1, 1, 2, "N"}}, 2);
  type({key::End, key::F(2)});  // nothing at (20,80): a new field
  type({key::PgDn});
  run();
  EXPECT_EQ(screen_.text(1, 1, 8), "page two");
  // Page one has been left by now, so this reads the parked line and shows that the new mark was
  // saved with the page.
  EXPECT_EQ(line(20), line_with("#", 80));
  EXPECT_EQ(fields(), (std::vector<Field>{{1, 1, 2, "N"}, {20, 80, 1, "N"}}));
}

TEST_F(Painter, ShiftF7IsRefusedWhileTheFieldTableIsKept) {
  existing({}, {});
  type({key::ShiftF(7)});
  run();
  EXPECT_EQ(screen_.bells(), 1);
  EXPECT_EQ(c().ed.block_state, 0);
}

TEST_F(Painter, HelpKeyParksThePageAndRedrawsItAfterTheViewer) {
  existing({{1, line_with("one")}, {2, line_with("two")}}, {});
  text("X");
  type({key::F(1), key::Ch('q')});  // no help file here: the viewer waits for a key
  run_at(2, 4);
  EXPECT_EQ(c().hb.get_int(core::Item::help_topic), -4);
  EXPECT_EQ(line(2), line_with("twoX"));
  // Parking empties the page's lines, so this checks that they were loaded again after the viewer
  // and not merely saved.
  EXPECT_EQ(c().img.image_line[2], line_with("twoX"));
  EXPECT_EQ(screen_.text(2, 1, 4), "twoX");
  EXPECT_EQ(screen_.text(22, 1, 11), "Press <ESC>");
  EXPECT_EQ(screen_.text(25, 3, 4), "Help");
  EXPECT_EQ(c().img.cursor_row, 2);
  EXPECT_EQ(c().img.cursor_col, 5);
}

}  // namespace
}  // namespace painter::testing
