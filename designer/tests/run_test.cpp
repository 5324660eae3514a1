/*
 * Checks how a run of the designer starts, moves from stage to stage, fails and ends, with
 * scripted keys and a private directory in place of a user and a real drive. Tests on Run call the
 * handlers directly or give drive a table of tiny stages that throw. Tests on Stages use the real
 * stage table over a PLAN.IMG built in the fixture, and HangUpInADialog replaces that image with
 * one of three fields. Key scripts answer the prompts and, by running out, stop the code at one:
 * ScriptExhausted passes through drive, so the screen and the context can be examined as they
 * stood at that moment.
 */
#include "designer/run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "imagefile/imagefile.h"
#include "imagestore/image_store.h"
#include "tests/support/test_context.h"

namespace designer {

using namespace core;
namespace {

namespace fs = std::filesystem;

// A context with colours and a valid image mode. The constructor sets no image name, and
// claim_image takes no lock while the name is empty.
class Run : public ::testing::Test {
 protected:
  Run() : dir_(make_dir()), dos_(dir_, &screen_), c_(screen_, keys_, dos_) {
    c_.hb.set_int(Item::background_colour, 1);
    c_.hb.set_int(Item::text_colour, 7);
    c_.hb.set_int(Item::error_colour, 12);
    c_.hb.set_int(Item::prompt_colour, 14);
    c_.hb.set_int(Item::image_mode, 1);
    c_.hb.set_int(Item::function_code, 1);
  }
  // The body of a destructor runs before the members go, so the directory is removed while dos_
  // still exists.
  ~Run() override { fs::remove_all(dir_); }
  static fs::path make_dir() {
    // mkdtemp writes the final name over the X's, so this must be an array of its own and not a
    // pointer to a literal. The result is copied into the path before the array goes out of scope.
    char tmpl[] = "/tmp/runXXXXXX";
    return mkdtemp(tmpl);
  }
  // Members are built in the order declared here: dos_ needs dir_ and the screen, and c_ needs the
  // screen, the keys and dos_. Moving one up would hand an unbuilt object to another.
  fs::path dir_;
  console::Screen screen_;
  console::ScriptedKeys keys_;
  dos::Dos dos_;
  Context c_;
};

TEST_F(Run, StartupSetsTheRunMarkerAndBranchesOnTheImageMode) {
  struct Case {
    int mode;
    Stage first;
  } cases[] = {{1, Stage::NewImage}, {2, Stage::LoadImage}, {3, Stage::LoadImage}};
  for (const auto& [mode, first] : cases) {
    c_.hb.set_int(Item::image_mode, static_cast<int16_t>(mode));
    // The marker, the scan limit and the flag start each pass at values startup must replace, so a
    // reset it left out would show.
    c_.hb.set_int(Item::run_marker, 0);
    c_.img.scan_limit = 7;
    bool untouched = true;
    EXPECT_EQ(startup(c_, untouched), first) << mode;
    EXPECT_FALSE(untouched);
    EXPECT_EQ(c_.hb.get_int(Item::run_marker), 4000);
    EXPECT_EQ(c_.img.load_mode, mode);
    EXPECT_EQ(c_.img.scan_limit, 0);
  }
}

TEST_F(Run, AnUnknownImageModeGoesBackWithTheBlockAsItCame) {
  // 0 and 4 lie just outside the accepted range 1 to 3; -1 covers the negative side.
  for (int mode : {0, 4, -1}) {
    c_.hb.set_int(Item::image_mode, static_cast<int16_t>(mode));
    // Taken after the mode is set, so the comparison covers the whole block and catches a change
    // to any item, not just the run marker.
    const auto before = c_.hb.serialize();
    keys_.add(console::key::Enter);
    bool untouched = false;
    EXPECT_EQ(startup(c_, untouched), Stage::HandBack);
    EXPECT_TRUE(untouched);
    EXPECT_EQ(c_.hb.serialize(), before);
    EXPECT_TRUE(keys_.empty()) << "the message waits for a key";
  }
}

Stage fails_with_code_5(Context&) {
  // Code 5 is not in the disk group and 1234 is no location the handler treats apart, so this ends
  // on the plain "Error" screen.
  throw RuntimeError(5, 1234);
}
Stage fails_writing_image(Context&) {
  // 61 is also a disk code, but fatal_error tests the location of an image write first. The result
  // is the fatal screen and HandBack, not the pause and the end path.
  throw RuntimeError(61, kLocImageWrite);
}
Stage fails_on_disk(Context&) {
  // With a location that has no branch of its own, 71 falls through to the disk group, which leads
  // to EndPath.
  throw RuntimeError(71, kLocScratch);
}
Stage ends(Context&) {
  return Stage::HandBack;
}

TEST_F(Run, FatalErrorsWaitForAKeyAndGoBackWithoutQuitCodes) {
  for (StageFn fail : {fails_with_code_5, fails_writing_image}) {
    StageTable t;
    t[Stage::NewImage] = fail;
    keys_.add(console::key::Ch('x'));
    // A value the end path would replace with -14. Finding 3 afterwards shows that set_end_codes
    // was not reached.
    c_.hb.set_int(Item::quit_code, 3);
    EXPECT_EQ(drive(c_, Stage::NewImage, t), Stage::HandBack);
    EXPECT_TRUE(keys_.empty());
    EXPECT_EQ(c_.hb.get_int(Item::quit_code), 3);
    // drive is called without startup here, so nothing has set the marker to 4000 and it is still
    // 0.
    EXPECT_EQ(c_.hb.get_int(Item::run_marker), 0) << "the run marker keeps its value";
  }
}

TEST_F(Run, FatalScreenLayout) {
  // Columns follow (81 - length) / 2 in whole numbers: "Error" has 5 characters and gives 38, "Out
  // of memory" has 13 and gives 34. Each number carries a space on both sides, hence two spaces
  // between the codes and one at the end.
  struct Case {
    int code, location;
    const char* message;
    int col;
    const char* codes;
  } cases[] = {
      {5, 1234, "Error", 38, "Error codes  5  1234 "},
      {61, kLocImageWrite, "Error updating image file", 28, "Error codes  61  4100 "},
      {7, 2100, "Out of memory", 34, "Error codes  7  2100 "},
  };
  for (const auto& [code, location, message, col, codes] : cases) {
    // With no key to read, the screen stays as the handler drew it.
    console::ScriptedKeys none;
    // The empty script needs a context of its own over the same screen; copying the block brings
    // the colours along.
    Context c(screen_, none, dos_);
    c.hb = c_.hb;
    // The throw comes from the wait for a key, after the last line is drawn and before the screen
    // would be cleared.
    EXPECT_THROW(fatal_error(c, code, location), console::ScriptExhausted);
    EXPECT_EQ(screen_.text(10, col, static_cast<int>(strlen(message))), message);
    EXPECT_EQ(screen_.text(11, 32, static_cast<int>(strlen(codes))), codes);
    EXPECT_EQ(screen_.text(13, 24, 34), "Hit any key to return to Main Menu");
  }
}

TEST_F(Run, DiskErrorsPauseAndTakeTheEndPath) {
  StageTable t;
  t[Stage::NewImage] = fails_on_disk;
  t[Stage::EndPath] = ends;
  keys_.add(console::key::Enter);
  EXPECT_EQ(drive(c_, Stage::NewImage, t), Stage::HandBack);
  // Above the pause's own row, so the user can read it while it waits.
  EXPECT_EQ(screen_.text(24, 1, 13), "Invalid drive");
  // Its codes are those of a save; the menu program is told otherwise.
  EXPECT_EQ(c_.disk_error, 71);
}

TEST_F(Run, SolongShowsTheMissingMenuProgram) {
  // SOLONG waits for no key, so none is scripted and the text is still there on return.
  SOLONG(c_);
  EXPECT_EQ(screen_.text(10, 28, 26), "Can't find program QF.EXE.");
}

TEST_F(Run, CodesNotHandedBackSaySoAndWhyWithinTheirRows) {
  // The first reason has 60 characters, so it starts at (81 - 60) / 2 = 10. The second is cut to
  // 80: 25 characters of text, 54 d's and the mark. Its column would come to 0, which show_centred
  // raises to 1.
  struct Case {
    std::string why;
    std::string row11;  // as shown from its first column
    int col;
  } cases[] = {
      {"cannot write block file /tmp/qf.blk: No space left on device",
       "cannot write block file /tmp/qf.blk: No space left on device", 10},
      {"cannot write block file /" + std::string(300, 'd') + ": Read-only file system",
       "cannot write block file /" + std::string(54, 'd') + "\xAF", 1},
  };
  for (const auto& tc : cases) {
    console::ScriptedKeys none;
    Context c(screen_, none, dos_);
    c.hb = c_.hb;
    EXPECT_THROW(codes_not_handed_back(c, tc.why), console::ScriptExhausted);
    EXPECT_EQ(screen_.text(10, 14, 52), "The codes of this run could not be handed back to QF");
    EXPECT_EQ(screen_.text(11, tc.col, static_cast<int>(tc.row11.size())), tc.row11);
    EXPECT_EQ(screen_.text(13, 24, 34), "Hit any key to return to Main Menu");
    // Blank rows around the reason show that a long one is cut and does not run on into the next
    // row.
    for (int row : {12, 14}) EXPECT_EQ(screen_.row_text(row), std::string(80, ' ')) << row;
  }
  keys_.add(console::key::Ch('x'));
  codes_not_handed_back(c_, "why");
  EXPECT_TRUE(keys_.empty());
  EXPECT_EQ(screen_.row_text(10), std::string(80, ' ')) << "cleared after the key";
}

TEST_F(Run, FailuresOfNoListedKindReachTheFatalScreen) {
  StageTable t;
  // out_of_range is not a RuntimeError, so it reaches the last handler in drive. The return type
  // must be written out: a body that only throws would be deduced as void and would not convert to
  // StageFn.
  t[Stage::NewImage] = [](Context&) -> Stage { throw std::out_of_range("past the end"); };
  keys_.add(console::key::Ch('x'));
  EXPECT_EQ(drive(c_, Stage::NewImage, t), Stage::HandBack);
  EXPECT_TRUE(keys_.empty()) << "the fatal screen waits for a key";
  EXPECT_EQ(c_.hb.get_int(Item::quit_code), 0);
}

// The designer's own stages of the start and the end of a run, over an
// image file on a private drive C:.
class Stages : public ::testing::Test {
 protected:
  Stages() {
    c_.hb.set_text(Item::image_name, "PLAN");
    c_.hb.set_int(Item::image_number, 1);
    c_.hb.set_int(Item::function_code, 1);
    c_.hb.set_int(Item::quit_code_2, 5);
    std::array<std::string, kImageLines + 1> lines{};
    lines[1] = "Amount ###";
    lines[30] = "page two";
    core::FieldTable ft;
    ft.field_name[1] = "AMT";
    ft.field_type[1] = "N";
    ft.field_line[1] = 1;
    // "Amount " takes 7 columns, so the three # marks start at column 8.
    ft.field_col[1] = 8;
    ft.field_len[1] = 3;
    ft.field_sheet_col[1] = 2;
    ft.field_req[1] = 'M';
    ft.field_low[1] = core::kNoBound;
    ft.field_high[1] = core::kNoBound;
    std::string bytes;
    for (const auto& r : imagefile::image_records(lines, 2, ft, 1)) bytes += r + "\r\n";
    t_.write("PLAN.IMG", bytes);
  }
  // Start-up with the image mode, then its first stage.
  Stage start(int mode) {
    c_.hb.set_int(Item::image_mode, static_cast<int16_t>(mode));
    bool untouched = false;
    return run(startup(c_, untouched));
  }
  // Runs one stage and does not follow its answer. HandBack and Exit have no routine in the table,
  // so they must not be passed here.
  Stage run(Stage s) { return table_[s](c_); }
  bool scratch_exists() const { return fs::exists(t_.dir.path() / "PLAN.SCC"); }

  // Must stay first: c_ and screen_ are references into it.
  test_support::TestContext t_{"stages"};
  Context& c_ = t_.c;
  console::Screen& screen_ = t_.screen;
  const StageTable table_ = designer_stages();
};

TEST_F(Stages, LoadHoldsPageOneAndBranchesOnTheFunctionCode) {
  struct Case {
    int function_code;
    Stage next;
  } cases[] = {{0, Stage::EditorEntry},
               {1, Stage::EditorEntry},
               {2, Stage::FieldChange},
               {3, Stage::FieldChange},
               {4, Stage::EditorEntry}};
  // Later passes start up over the scratch file of the pass before, since no end path runs in
  // between.
  for (const auto& [fc, next] : cases) {
    c_.hb.set_int(Item::function_code, static_cast<int16_t>(fc));
    EXPECT_EQ(start(3), next) << fc;
    EXPECT_TRUE(scratch_exists());
    EXPECT_EQ(c_.img.image_line[1].substr(0, 10), "Amount ###");
    EXPECT_EQ(c_.img.image_line[30], "") << "off page 1: in its record only";
    EXPECT_EQ(screen_.text(1, 1, 10), "Amount ###");
    EXPECT_EQ(c_.ft.current_field, 1);
    EXPECT_EQ(c_.ft.field_count, 1);
    EXPECT_EQ(c_.img.scan_limit, 1);
  }
}

// A line record of the wrong length loads as it stands, and the load says
// so on row 25 and waits for a key before any editing.
TEST_F(Stages, ADamagedImageFileIsSaidToBeSoAfterTheLoad) {
  std::string bytes = t_.read("PLAN.IMG");
  const size_t line2 = bytes.find("\r\n", bytes.find("Amount ###")) + 2;
  // 82 bytes are one full record, 80 columns and its CR LF. The shorter record keeps its own CR
  // LF, so the lines after it stay in step.
  bytes.replace(line2, 82, "cut short\r\n");
  t_.write("PLAN.IMG", bytes);
  c_.hb.set_int(Item::image_mode, 3);
  bool untouched = false;
  const Stage load = startup(c_, untouched);
  // No key is scripted, so the load stops inside warn_damaged, before the row is cleared again.
  EXPECT_THROW(run(load), console::ScriptExhausted);
  const std::string warning =
      "Image file looks damaged at line 2: check it before saving (any key)";
  EXPECT_EQ(screen_.text(25, 1, static_cast<int>(warning.size())), warning);
  EXPECT_EQ(screen_.at(25, 1).attr, console::make_attr(c_.error_colour(), c_.background_colour()));
  EXPECT_EQ(screen_.text(2, 1, 10), "cut short ");
  t_.keys.add(console::key::Ch('x'));
  EXPECT_EQ(run(load), Stage::EditorEntry);
  EXPECT_TRUE(t_.keys.empty());
  EXPECT_EQ(screen_.text(25, 1, 79), std::string(79, ' '));
}

TEST_F(Stages, NewImageStartsBlank) {
  c_.hb.set_int(Item::function_code, 2);  // a new image is always painted
  EXPECT_EQ(start(1), Stage::EditorEntry);
  // A new image holds full rows of blanks, unlike the empty strings that restart leaves.
  for (int n = 1; n <= kImageLines; ++n) EXPECT_EQ(c_.img.image_line[n], std::string(80, ' '));
  EXPECT_EQ(c_.ft.current_field, 0);
  EXPECT_FALSE(scratch_exists());
}

TEST_F(Stages, QuitAndTheEndPath) {
  struct Case {
    int mode;
    int quit_code_2;
  } cases[] = {{1, 5}, {2, 5}, {3, -15}};
  // set_end_codes writes -15 only for load mode 3, so modes 1 and 2 must leave the 5 as it was.
  for (const auto& [mode, quit_code_2] : cases) {
    c_.hb.set_int(Item::quit_code_2, 5);
    start(mode);
    EXPECT_EQ(run(Stage::Quit), Stage::EndPath);
    EXPECT_EQ(run(Stage::EndPath), Stage::HandBack);
    EXPECT_EQ(c_.hb.get_int(Item::run_marker), 0) << mode;
    EXPECT_EQ(c_.hb.get_int(Item::quit_code), -14) << mode;
    EXPECT_EQ(c_.hb.get_int(Item::quit_code_2), quit_code_2) << mode;
    EXPECT_FALSE(scratch_exists()) << mode;
    EXPECT_EQ(screen_.text(12, 30, 14), "Processing ...");
  }
}

TEST_F(Stages, TheEndOfASaveKeepsTheRunMarker) {
  start(3);
  // Quit is skipped, as after a save. The quit code is -14 either way, so the marker, 4000 here
  // and 0 after Quit, is what tells the two ends apart.
  EXPECT_EQ(run(Stage::EndPath), Stage::HandBack);
  EXPECT_EQ(c_.hb.get_int(Item::run_marker), 4000);
  EXPECT_EQ(c_.hb.get_int(Item::quit_code), -14);
  EXPECT_FALSE(scratch_exists());
}

TEST_F(Stages, RestartReloadsTheStoredImage) {
  start(3);
  // These changes are made in memory alone and PLAN.IMG still has the old image, so a restart has
  // something to go back to.
  c_.img.image_line[1] = std::string(80, 'x');
  c_.ft.field_name[1] = "CHANGED";
  c_.ft.new_field_list[1] = 1;
  c_.img.scan_limit = 120;
  c_.img.page_offset = 40;
  EXPECT_EQ(run(Stage::Restart), Stage::LoadImage);
  EXPECT_FALSE(scratch_exists());
  EXPECT_EQ(c_.ft.new_field_list[1], 0);
  // Restart leaves the lines and fields empty, and the stage it names must run to fill them.
  // startup is not called again, so the load mode from the first start still holds.
  EXPECT_EQ(run(Stage::LoadImage), Stage::EditorEntry);
  EXPECT_TRUE(scratch_exists());
  EXPECT_EQ(c_.img.image_line[1].substr(0, 10), "Amount ###");
  EXPECT_EQ(c_.ft.field_name[1], "AMT");
  EXPECT_EQ(c_.ft.current_field, 1);
  EXPECT_EQ(c_.img.page_offset, 0);
  EXPECT_EQ(c_.img.scan_limit, 1);
}

TEST_F(Stages, RestartOfANewImageStartsItBlankAgain) {
  start(1);
  c_.img.image_line[5] = "painted";
  c_.ft.field_name[1] = "X";
  c_.ft.current_field = 1;
  c_.img.scan_limit = 60;
  EXPECT_EQ(run(Stage::Restart), Stage::NewImage);
  // Empty between the two stages; new_image then fills the line with 80 blanks.
  EXPECT_EQ(c_.img.image_line[5], "");
  EXPECT_EQ(c_.ft.field_name[1], "");
  EXPECT_EQ(c_.img.scan_limit, 0);
  EXPECT_EQ(run(Stage::NewImage), Stage::EditorEntry);
  EXPECT_EQ(c_.img.image_line[5], std::string(80, ' '));
  EXPECT_EQ(c_.ft.current_field, 0);
}

TEST_F(Stages, ChangeAndHelpFunctionsRunToTheReportStep) {
  struct Case {
    int mode, function_code;
    std::string keys;  // from the change prompt through the report questions
  } cases[] = {
      // Name kept, type I, column D over the C offered, requirement and check
      // as offered; then DONE, no reports, and N to the save.
      {3, 2, "amt\r\ri\rd\r\r\rdone\r\r\rn\r"},
      {2, 2, "amt\r\ri\rd\r\r\rDONE\r\r\rn\r"},
      {3, 3, "amt\rHow much\rDone\r\r\rn\r"},
      {2, 3, "amt\rHow much\rdone\r\r\rn\r"},
  };
  // The cases can share one PLAN.IMG because each answers N to the save and leaves the file as it
  // was. Modes 2 and 3 run the same dialogs, without and with the scratch file.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.keys);
    c_.hb.set_int(Item::function_code, static_cast<int16_t>(k.function_code));
    t_.keys.text(k.keys);
    c_.hb.set_int(Item::image_mode, static_cast<int16_t>(k.mode));
    bool untouched = false;
    EXPECT_EQ(drive(c_, startup(c_, untouched), table_), Stage::HandBack);
    EXPECT_TRUE(t_.keys.empty());
    if (k.function_code == 2) {
      EXPECT_EQ(c_.ft.field_type[1], "I");
      // Column D is the fourth, so the letter typed is stored as 4.
      EXPECT_EQ(c_.ft.field_sheet_col[1], 4);
    } else {
      EXPECT_EQ(c_.ft.field_help[1], "How much");
    }
    // N to the save leaves without saving.
    EXPECT_EQ(c_.hb.get_int(Item::run_marker), 0);
    EXPECT_FALSE(scratch_exists());
  }
}

}  // namespace
// After a hang-up: a change on the page shown and one on a page parked in
// the scratch file both reach PLAN.SAV, beside the image even while a
// dialog stands in another directory; the image file and an unchanged or
// empty run are left alone; the scratch file goes either way.
TEST_F(Stages, SaveOnSignalKeepsWhatTheRunHolds) {
  const std::string image = t_.read("PLAN.IMG");
  struct Case {
    const char* what;
    int mode;
    bool change;
    const char* saved;
  } cases[] = {
      {"unchanged", 3, false, ""},
      {"changed", 3, true, "PLAN.SAV"},
      {"a new image, nothing painted", 1, false, ""},
      {"a new image painted", 1, true, "PLAN.SAV"},
  };
  for (const auto& c : cases) {
    // A file kept by an earlier case would hide a failure to write one in this case.
    fs::remove(t_.dir.path() / "PLAN.SAV");
    c_.img = core::ImageModel{};  // each case a run of its own
    c_.ft = core::FieldTable{};
    // The case before ended in SUB, and the start must find PLAN.IMG in the root.
    ASSERT_EQ(c_.dos.CHDIR("\\"), 0);
    ASSERT_EQ(start(c.mode), Stage::EditorEntry) << c.what;
    std::array<std::string, kImageLines + 1> want{};
    if (c.mode == 3) {
      want[1] = "Amount ###";
      want[30] = "page two";
    }
    if (c.change) {
      c_.img.image_line[2] = "shown page";
      want[2] = "shown page";
      if (c.mode == 3) {
        imagestore::READLINE(c_, 30);
        c_.img.image_line[30] = "parked and changed";
        imagestore::WRITELINE(c_, 30);
        want[30] = "parked and changed";
      }
    }
    // From the second case on the directory is already there; create_directory then returns false
    // and does not throw.
    fs::create_directory(t_.dir.path() / "SUB");
    ASSERT_EQ(c_.dos.CHDIR("SUB"), 0);
    EXPECT_EQ(save_on_signal(c_), c.saved) << c.what;
    EXPECT_FALSE(scratch_exists()) << c.what;
    EXPECT_EQ(t_.read("PLAN.IMG"), image) << c.what;
    EXPECT_FALSE(fs::exists(t_.dir.path() / "SUB" / "PLAN.SAV")) << c.what;
    EXPECT_FALSE(fs::exists(t_.dir.path() / "PLAN.$SV")) << c.what;  // written whole, then renamed
    if (*c.saved == '\0') {
      EXPECT_FALSE(fs::exists(t_.dir.path() / "PLAN.SAV")) << c.what;
      continue;
    }
    // The loaded image has two pages and one field, a new one has one page and no field; the
    // expected bytes are built with the same counts.
    const int pages = c.mode == 3 ? 2 : 1;
    std::string bytes;
    for (const auto& r : imagefile::image_records(want, pages, c_.ft, c.mode == 3 ? 1 : 0))
      bytes += r + "\r\n";
    EXPECT_EQ(t_.read("PLAN.SAV"), bytes) << c.what;
  }
}

}  // namespace designer

namespace designer {
namespace {

// Three fields, the first one asked about when the line goes.
class HangUpInADialog : public Stages {
 protected:
  // Runs after the constructor of Stages and writes its one-page image over the PLAN.IMG made
  // there.
  HangUpInADialog() {
    std::array<std::string, kImageLines + 1> lines{};
    core::FieldTable ft;
    const struct {
      int line;
      const char *text, *name, *type;
    } fields[] = {{1, "Amount ###", "AMT", "N"},
                  {3, "Count  !!!", "QTY", "I"},
                  {5, "Total  ###", "TOT", "N"}};
    int k = 0;
    for (const auto& f : fields) {
      lines[f.line] = f.text;
      ++k;
      ft.field_name[k] = f.name;
      ft.field_type[k] = f.type;
      ft.field_line[k] = static_cast<int16_t>(f.line);
      ft.field_col[k] = 8;
      ft.field_len[k] = 3;
      ft.field_sheet_col[k] = static_cast<int16_t>(k);
      ft.field_req[k] = 'O';
      ft.field_low[k] = ft.field_high[k] = core::kNoBound;
    }
    std::string bytes;
    // After the loop k is the number of fields, 3.
    for (const auto& r : imagefile::image_records(lines, 1, ft, k)) bytes += r + "\r\n";
    t_.write("PLAN.IMG", bytes);
  }
};

// A hang-up while a field's dialog runs, or at the report questions, keeps
// the whole image in PLAN.SAV: every line, and every field, not only those
// up to the one asked about.
TEST_F(HangUpInADialog, KeepsTheWholeImage) {
  struct Case {
    const char* what;
    int mode, function_code;
    bool down_first;   // the cursor to line 2 first
    std::string keys;  // up to a prompt, where the keys run out
    const char* changed;
  } cases[] = {
      {"a field changed by name", 3, 2, false, "amt\r\ri\r", "AMT"},
      {"in memory", 2, 2, false, "amt\r\ri\r", "AMT"},
      {"a help text, the next field asked", 3, 3, false, "amt\rHow much\rqty\r", "How much"},
      {"a new field at SAVE", 3, 1, true, "!!\x1bs", "\r\n!!"},
      {"at the report questions", 3, 1, false, "X\x1bs", "Xmount ###"},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE(cs.what);
    fs::remove(t_.dir.path() / "PLAN.SAV");
    c_.img = core::ImageModel{};
    c_.ft = core::FieldTable{};
    c_.hb.set_int(Item::function_code, static_cast<int16_t>(cs.function_code));
    c_.hb.set_int(Item::image_mode, static_cast<int16_t>(cs.mode));
    if (cs.down_first) t_.keys.add(console::key::Down);
    t_.keys.text(cs.keys);
    bool untouched = false;
    // The exhausted script stands in for the lost line: drive lets it through untouched, leaving
    // the dialog's half-done state for save_on_signal.
    EXPECT_THROW(drive(c_, startup(c_, untouched), table_), console::ScriptExhausted);
    EXPECT_EQ(save_on_signal(c_), "PLAN.SAV");
    const std::string kept = t_.read("PLAN.SAV");
    EXPECT_NE(kept.find(cs.changed), std::string::npos);
    // A name right after CR LF begins a record, so these match the field records and not text
    // inside a line. QTY and TOT come after the field being asked about in the AMT cases, where a
    // save that stopped early would lose them.
    for (const char* text : {"\r\nAMT", "\r\nQTY", "\r\nTOT", "Count  !!!", "Total  ###"})
      EXPECT_NE(kept.find(text), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace designer
