/*
 * Checks how a run starts, how it ends and what it shows when a stage fails. Startup is called
 * directly, while the error tests hand drive a table with stages that throw and watch which stage
 * comes back. Keys come from a script, so an emptied script proves that a pause took its key, and
 * messages are read back from the screen by row and column.
 */
#include "frame/run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace frame {
namespace {

namespace fs = std::filesystem;

// Sets up a valid hand-over block with colours, image mode 1 and function code 1 for each test,
// over a fresh directory.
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
  ~Run() override { fs::remove_all(dir_); }
  static fs::path make_dir() {
    // mkdtemp writes the final name into this array, so it cannot be a string literal.
    char tmpl[] = "/tmp/runXXXXXX";
    return mkdtemp(tmpl);
  }
  // The order matters: members are built as declared, and dos_ and c_ take the ones above them.
  fs::path dir_;
  console::Screen screen_;
  console::ScriptedKeys keys_;
  console::Dos dos_;
  Context c_;
};

TEST_F(Run, StartupSetsTheRunMarkerAndBranchesOnTheImageMode) {
  struct Case {
    int mode;
    Stage first;
  } cases[] = {{1, Stage::NewImage}, {2, Stage::LoadImage}, {3, Stage::LoadImage}};
  for (const auto& [mode, first] : cases) {
    c_.hb.set_int(Item::image_mode, static_cast<int16_t>(mode));
    c_.hb.set_int(Item::run_marker, 0);
    // Values startup must overwrite, so that the checks below cannot pass on what was there
    // before.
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
  for (int mode : {0, 4, -1}) {
    c_.hb.set_int(Item::image_mode, static_cast<int16_t>(mode));
    const auto before = c_.hb.serialize();
    keys_.add(console::key::Enter);
    bool untouched = false;
    EXPECT_EQ(startup(c_, untouched), Stage::HandBack);
    EXPECT_TRUE(untouched);
    EXPECT_EQ(c_.hb.serialize(), before);
    EXPECT_TRUE(keys_.empty()) << "the message waits for a key";
  }
}

// Stages that fail on demand. Codes 5 and 61 lead to the fatal screen, 71 to the disk error pause
// and the end path.
Stage fails_with_code_5(Context&) { throw RuntimeError(5, 1234); }
Stage fails_writing_image(Context&) { throw RuntimeError(61, kLocImageWrite); }
Stage fails_on_disk(Context&) { throw RuntimeError(71, kLocScratch); }
Stage ends(Context&) { return Stage::HandBack; }

TEST_F(Run, FatalErrorsWaitForAKeyAndGoBackWithoutQuitCodes) {
  for (StageFn fail : {fails_with_code_5, fails_writing_image}) {
    StageTable t;
    t[Stage::NewImage] = fail;
    keys_.add(console::key::Ch('x'));
    // A quit code set beforehand must survive the failure.
    c_.hb.set_int(Item::quit_code, 3);
    EXPECT_EQ(drive(c_, Stage::NewImage, t), Stage::HandBack);
    EXPECT_TRUE(keys_.empty());
    EXPECT_EQ(c_.hb.get_int(Item::quit_code), 3);
    EXPECT_EQ(c_.hb.get_int(Item::run_marker), 0) << "the run marker keeps its value";
  }
}

TEST_F(Run, FatalScreenLayout) {
  // The columns centre each message on 80: the five letters of "Error" start at (81 - 5) / 2 = 38.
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
    Context c(screen_, none, dos_);
    // The second context shares the screen but starts with its own block, so the colours are
    // copied over.
    c.hb = c_.hb;
    // Waiting for a key with an empty script throws, which ends the call after the drawing is
    // done.
    EXPECT_THROW(fatal_error(c, code, location), console::ScriptExhausted);
    EXPECT_EQ(screen_.text(10, col, static_cast<int>(strlen(message))), message);
    EXPECT_EQ(screen_.text(11, 32, static_cast<int>(strlen(codes))), codes);
    EXPECT_EQ(screen_.text(13, 24, 34), "Hit any key to return to Main Menu");
  }
}

TEST_F(Run, DiskErrorsPauseAndTakeTheEndPath) {
  StageTable t;
  t[Stage::NewImage] = fails_on_disk;
  // The end path needs a stage that hands back, so that drive can finish.
  t[Stage::EndPath] = ends;
  keys_.add(console::key::Enter);
  EXPECT_EQ(drive(c_, Stage::NewImage, t), Stage::HandBack);
  // Above the pause's own row, so the user can read it while it waits.
  EXPECT_EQ(screen_.text(24, 1, 13), "Invalid drive");
}

// The test directory holds no QF.EXE, so the search fails and the message appears.
TEST_F(Run, SolongShowsTheMissingMenuProgram) {
  SOLONG(c_);
  EXPECT_EQ(screen_.text(10, 28, 26), "Can't find program QF.EXE.");
}

}  // namespace
}  // namespace frame
