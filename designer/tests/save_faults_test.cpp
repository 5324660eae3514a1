// Failures of the save, through the stage driver and the fatal-error
// handler: whatever fails, the image file on disk is the old one byte for
// byte or the complete new one, and the screens and codes say what happened.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/text.h"
#include "designer/run.h"
#include "imagefile/imagefile.h"
#include "imagestore/image_store.h"
#include "reports/tests/report_fixture.h"

namespace designer {
namespace {

namespace fs = std::filesystem;
using console::key::Enter;
using console::key::Esc;
using core::Item;
using core::Stage;

// Runs the save stage with DOS errors injected through hooks and checks three things after each
// run: the bytes on disk, the screen shown at each key read, and the codes in the hand-over block.
// The fixture puts an old image on disk and a one-page image in memory. A test then arms its
// faults, queues the keys the screens will ask for, and calls save(), which returns only when the
// stages hand back. Faults and keys must therefore be in place before that call.
const std::string kOld = "*1\r\n 0 \r\nthe image saved before\r\n";
const char* const kProblem = "There is a problem saving your image on this disk";
const char* const kAlternate = "Alternate drive for saving your image:";

class SaveFaults : public reports::testing::ReportTest {
 protected:
  SaveFaults() {
    paint({{1, "ORDER"}, {2, "Qty: ###"}});
    define({{"QTY", "N", 2, 6, 3, 1, 'M', "1", "100", ""}});
    // One page here goes with the page count of 1 that new_image() passes to image_records; change
    // both together.
    c_.img.used_pages = 1;
    // The values 7 and 8 differ from the -14 a hand-back writes, so a test can tell a code left
    // alone from one that was set.
    c_.hb.set_int(Item::quit_code, 7);
    c_.hb.set_int(Item::quit_code_2, 8);
    t_.write("DEMO.IMG", kOld);
  }
  Stage save() { return drive(c_, Stage::SaveImage, designer_stages()); }
  // Builds the expected file from the context as it stands at the call, each record ended by CR
  // LF, so it follows whatever the fixture painted and defined.
  std::string new_image() const {
    std::string bytes;
    for (const auto& r : imagefile::image_records(c_.img.image_line, 1, c_.ft, 1))
      bytes += r + "\r\n";
    return bytes;
  }
  // Nothing but the image file (or what stands in its place) is left.
  void expect_no_leftovers(const char* what) const {
    for (const auto& e : fs::directory_iterator(root_))
      EXPECT_NE(e.path().extension(), ".$IM") << what;
  }
  // The n-th call of a fault hook fails with err.
  static std::function<int(const fs::path&)> nth(int n, int err) {
    // The counter is shared because copying a std::function copies its captures; with a plain int
    // each copy would count on its own. nth(5, 61) returns 0 four times, 61 once, then 0 again, so
    // a retry after the fault succeeds.
    auto count = std::make_shared<int>(0);
    return [count, n, err](const fs::path&) { return ++*count == n ? err : 0; };
  }
};

TEST_F(SaveFaults, DialogFailuresKeepTheOldImageAndEscLeavesUnsaved) {
  struct Case {
    const char* what;
    dos::DosFaults faults;
    const char* image_name;
  };
  // The last case needs no hook, since the missing directory NODIR causes the error itself. The
  // names differ in form because Esc must leave each exactly as it was given.
  const Case cases[] = {
      {"disk full while the records are written", {nth(5, 61), {}}, "DEMO"},
      {"disk full when the gathered records are written out", {.on_write_out = nth(1, 61)}, "DEMO"},
      {"disk full when the file is closed", {{}, {}, nth(1, 61)}, "DEMO"},
      {"access denied", {{}, nth(1, 70)}, "C:DEMO"},
      {"path not found", {}, "C:\\NODIR\\DEMO"},
  };
  for (const auto& k : cases) {
    // Screens pile up across cases; clearing them makes reads() and seen(0) speak of this case
    // alone.
    watched_.seen.clear();
    dos_.set_faults(k.faults);
    c_.hb.set_text(Item::image_name, k.image_name);
    // Set to the value a completed save leaves, so that the 0 checked below proves Esc cleared it.
    c_.hb.set_int(Item::run_marker, 4000);
    keys_.add(Esc);
    EXPECT_EQ(save(), Stage::HandBack) << k.what;
    ASSERT_EQ(reads(), 1u) << k.what;
    const console::Screen& s = seen(0);
    EXPECT_EQ(s.text(12, 25, 49), kProblem) << k.what;
    EXPECT_EQ(s.text(14, 1, 38), kAlternate) << k.what;
    EXPECT_EQ(s.text(14, 46, 1), "C") << k.what;
    EXPECT_EQ(file("DEMO.IMG"), kOld) << k.what;
    expect_no_leftovers(k.what);
    EXPECT_EQ(c_.hb.get_int(Item::run_marker), 0) << k.what;
    EXPECT_EQ(c_.hb.get_int(Item::quit_code), -14) << k.what;
    EXPECT_EQ(c_.image_name(), k.image_name) << k.what;
  }
}

TEST_F(SaveFaults, FatalFailuresKeepTheOldImage) {
  struct Case {
    const char* what;
    dos::DosFaults faults;
    bool directory_in_place;
    std::vector<std::pair<int, std::string>> rows;  // (row, trimmed text) at the key read
    // Codes expected after the save. 4000 and 7 are the values set before it, so they mean the
    // failure left both alone; 0 and -14 mean the run was handed back as unsaved.
    int run_marker, quit_code;
    bool paged = false;  // the pages in the scratch file (image mode 3)
  };
  // Any write to the scratch file fails.
  const auto scratch_fails = [](int err) {
    // Matching on the extension lets writes to the image through, so the 72 on the screen can only
    // come from the scratch file.
    return [err](const fs::path& p) { return p.extension() == ".SCC" ? err : 0; };
  };
  const Case cases[] = {
      {"media error while the records are written",
       {nth(3, 72), {}},
       false,
       {{10, "Error updating image file"},
        {11, "Error codes  72  4100"},
        {13, "Hit any key to return to Main Menu"}},
       4000,
       7},
      {"media error when the gathered records are written out",
       {.on_write_out = nth(1, 72)},
       false,
       {{10, "Error updating image file"},
        {11, "Error codes  72  4100"},
        {13, "Hit any key to return to Main Menu"}},
       4000,
       7},
      {"disk not ready when the file is closed",
       {{}, {}, nth(1, 71)},
       false,
       {{24, "Invalid drive"}, {25, "Hit RETURN(\x11\xC4\xD9) to continue"}},
       0,
       -14},
      {"a directory in place of the image file",
       {},
       true,
       {{10, "Error updating image file"},
        {11, "Error codes  75  4100"},
        {13, "Hit any key to return to Main Menu"}},
       4000,
       7},
      {"the scratch file fails while a line is fetched for its record",
       {scratch_fails(72), {}},
       false,
       {{10, "Error updating image file"},
        {11, "Error codes  72  4100"},
        {13, "Hit any key to return to Main Menu"}},
       4000,
       7,
       true},
  };
  for (const auto& k : cases) {
    watched_.seen.clear();
    // The directory case leaves a directory at this name, and the old image could not be written
    // as a file until it is gone.
    fs::remove_all(root_ / "DEMO.IMG");
    t_.write("DEMO.IMG", kOld);
    // A paged case starts without faults because fill_scratch has to write the scratch file first;
    // its hooks are armed once that is done.
    dos_.set_faults(k.paged ? dos::DosFaults{} : k.faults);
    c_.hb.set_text(Item::image_name, "DEMO");
    c_.hb.set_int(Item::run_marker, 4000);
    c_.hb.set_int(Item::quit_code, 7);
    c_.img.load_mode = k.paged ? 3 : 1;
    if (k.paged) {
      // Put back after fill_scratch, so the save sees the same current_field as in the cases that
      // are not paged.
      const int fields = c_.ft.current_field;
      imagestore::fill_scratch(c_);
      c_.ft.current_field = fields;
      dos_.set_faults(k.faults);
    }
    if (k.directory_in_place) {
      fs::remove(root_ / "DEMO.IMG");
      // The file inside shows afterwards that the directory was neither emptied nor replaced.
      t_.write("DEMO.IMG/KEEP", "inside");
    }
    keys_.add(Enter);
    EXPECT_EQ(save(), Stage::HandBack) << k.what;
    ASSERT_EQ(reads(), 1u) << k.what;
    for (const auto& [row, text] : k.rows)
      EXPECT_EQ(core::trim(seen(0).row_text(row)), text) << k.what << " row " << row;
    if (k.directory_in_place)
      EXPECT_EQ(file("DEMO.IMG/KEEP"), "inside");
    else
      EXPECT_EQ(file("DEMO.IMG"), kOld) << k.what;
    expect_no_leftovers(k.what);
    EXPECT_EQ(c_.hb.get_int(Item::run_marker), k.run_marker) << k.what;
    EXPECT_EQ(c_.hb.get_int(Item::quit_code), k.quit_code) << k.what;
    if (k.paged) {
      EXPECT_TRUE(exists("DEMO.SCC")) << "the scratch file stays: " << k.what;
    }
  }
}

TEST_F(SaveFaults, AnotherDriveSavesThereAndAnUnmappedOneIsRefused) {
  // D: is mapped onto C:\DDRIVE; E: is not mapped.
  std::string table;
  // Each drive has 37 characters, in letter order without separators: five drives make 185, and
  // the entry for D starts at offset 111.
  for (char l = 'A'; l <= 'E'; ++l) table += core::fit(l == 'D' ? " C:\\DDRIVE" : " ", 37);
  t_.write("GDRVTBL.1", table);
  fs::create_directory(root_ / "DDRIVE");
  // The counter is used up by the failure on C:, so the close on D: succeeds with the hook still
  // armed.
  dos_.set_faults({{}, {}, nth(1, 61)});  // the first close finds the disk full
  // Four keys give four reads: E, Enter, D, Enter. seen(2) is thus the screen after E was refused
  // and before D was typed.
  keys_.text("E\r").text("D\r");
  EXPECT_EQ(save(), Stage::HandBack);
  ASSERT_EQ(reads(), 4u);
  EXPECT_EQ(seen(2).text(25, 1, 13), "Invalid drive");
  EXPECT_EQ(seen(2).text(14, 1, 38), kAlternate);
  EXPECT_EQ(c_.image_name(), "D:DEMO");
  EXPECT_EQ(file("DDRIVE/DEMO.IMG"), new_image());
  EXPECT_EQ(file("DEMO.IMG"), kOld);
  // Esc at the question also gives a quit_code of -14; the marker, 4000 against 0, is what tells a
  // finished save from an abandoned one.
  EXPECT_EQ(c_.hb.get_int(Item::run_marker), 4000);
  EXPECT_EQ(c_.hb.get_int(Item::quit_code), -14);
  EXPECT_EQ(screen_.text(12, 30, 14), "Processing ...");
}

TEST_F(SaveFaults, AnImageNameWithADriveKeepsItsPathUnderTheNewLetter) {
  fs::create_directory(root_ / "IMG");
  // Only the letter is exchanged, and the typed c is stored as a capital: X:\IMG\DEMO becomes
  // C:\IMG\DEMO.
  c_.hb.set_text(Item::image_name, "X:\\IMG\\DEMO");  // no drive X: at all
  keys_.text("c\r");
  EXPECT_EQ(save(), Stage::HandBack);
  EXPECT_EQ(seen(0).text(14, 46, 1), "X");
  EXPECT_EQ(c_.image_name(), "C:\\IMG\\DEMO");
  EXPECT_EQ(file("IMG/DEMO.IMG"), new_image());
}

TEST_F(SaveFaults, ReplacingKeepsTheExistingNameOfTheFile) {
  fs::rename(root_ / "DEMO.IMG", root_ / "demo.img");
  c_.hb.set_text(Item::image_name, "DEMO");
  EXPECT_EQ(save(), Stage::HandBack);
  EXPECT_EQ(file("demo.img"), new_image());
  // Where the file system ignores case, both names exist and are one file, so the check fails only
  // if DEMO.IMG is a second file.
  EXPECT_FALSE(exists("DEMO.IMG") && !fs::equivalent(root_ / "DEMO.IMG", root_ / "demo.img"));
  expect_no_leftovers("replace");
}

}  // namespace
}  // namespace designer
