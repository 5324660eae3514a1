#include "qf/saved_work.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "host/lock_file.h"
#include "tests/support/temp_dir.h"

namespace qf {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

// Files in the drive with their age in seconds (larger is older).
struct File {
  const char* name;
  int age;
};

void make_files(const TempDir& dir, const std::vector<File>& files) {
  const auto now = fs::file_time_type::clock::now();
  for (const File& f : files) {
    dir.write(f.name, std::string("content of ") + f.name);
    fs::last_write_time(dir.path() / f.name, now - std::chrono::seconds(f.age));
  }
}

// NAME.SAV is offered when newer than NAME.IMG or without one, in any
// letter case of the host names.
TEST(SavedWork, FoundWhenNewerThanTheImage) {
  struct Case {
    const char* what;
    std::vector<File> files;
    const char* image;
    bool found;
    bool img_exists;
  } cases[] = {
      {"newer", {{"DEMO.IMG", 100}, {"DEMO.SAV", 10}}, "DEMO", true, true},
      {"older", {{"DEMO.IMG", 10}, {"DEMO.SAV", 100}}, "DEMO", false, false},
      {"same age", {{"DEMO.IMG", 10}, {"DEMO.SAV", 10}}, "DEMO", false, false},
      {"no image file", {{"NEW.SAV", 10}}, "NEW", true, false},
      {"no .SAV", {{"DEMO.IMG", 10}}, "DEMO", false, false},
      {"host names in small letters", {{"demo.img", 100}, {"demo.sav", 10}}, "DEMO", true, true},
      {"another image's", {{"OTHER.SAV", 10}}, "DEMO", false, false},
      {"no image name", {{".SAV", 10}}, "", false, false},
  };
  for (const auto& c : cases) {
    TempDir dir("saved_work");
    make_files(dir, c.files);
    const auto w = find_saved_work(dir.path(), c.image);
    ASSERT_EQ(w.has_value(), c.found) << c.what;
    if (!w) continue;
    EXPECT_EQ(w->img_exists, c.img_exists) << c.what;
    EXPECT_EQ(w->sav_name, std::string(c.image) + ".SAV") << c.what;
  }
}

// The run handed the block left the .SAV only when it is written after the
// block: an older one is an earlier run's, and a run that hands back writes
// the block after anything it kept.
TEST(SavedWork, KeptByTheRunWhenWrittenAfterTheBlock) {
  struct Case {
    const char* what;
    std::vector<File> files;
    bool kept;
  } cases[] = {
      {"after the block", {{"DEMO.IMG", 100}, {"b.blk", 50}, {"DEMO.SAV", 10}}, true},
      {"no image file", {{"b.blk", 50}, {"DEMO.SAV", 10}}, true},
      {"an earlier run's", {{"DEMO.IMG", 100}, {"DEMO.SAV", 50}, {"b.blk", 10}}, false},
      {"older than the image", {{"DEMO.SAV", 100}, {"b.blk", 50}, {"DEMO.IMG", 10}}, false},
      {"no .SAV", {{"DEMO.IMG", 100}, {"b.blk", 50}}, false},
      {"no block file", {{"DEMO.IMG", 100}, {"DEMO.SAV", 10}}, false},
  };
  for (const auto& c : cases) {
    TempDir dir("saved_work");
    make_files(dir, c.files);
    const auto w = kept_by_run(dir.path(), dir.path() / "b.blk", "DEMO");
    ASSERT_EQ(w.has_value(), c.kept) << c.what;
    if (w) {
      EXPECT_EQ(w->sav_name, "DEMO.SAV") << c.what;
    }
  }
}

TEST(SavedWork, UseKeepsTheOldImageAsBak) {
  TempDir dir("saved_work");
  make_files(dir, {{"DEMO.IMG", 100}, {"DEMO.BAK", 200}, {"DEMO.SAV", 10}});
  const auto w = find_saved_work(dir.path(), "DEMO");
  ASSERT_TRUE(w);
  std::string why;
  ASSERT_TRUE(use_saved_work(*w, why)) << why;
  EXPECT_EQ(dir.read("DEMO.IMG"), "content of DEMO.SAV");
  EXPECT_EQ(dir.read("DEMO.BAK"), "content of DEMO.IMG");
  EXPECT_FALSE(fs::exists(dir.path() / "DEMO.SAV"));
  EXPECT_FALSE(find_saved_work(dir.path(), "DEMO"));
}

TEST(SavedWork, UseWithoutAnImageAndRemove) {
  TempDir dir("saved_work");
  make_files(dir, {{"NEW.SAV", 10}, {"OLD.IMG", 100}, {"OLD.SAV", 10}});
  std::string why;
  ASSERT_TRUE(use_saved_work(*find_saved_work(dir.path(), "NEW"), why)) << why;
  EXPECT_EQ(dir.read("NEW.IMG"), "content of NEW.SAV");
  EXPECT_FALSE(fs::exists(dir.path() / "NEW.BAK"));
  ASSERT_TRUE(remove_saved_work(*find_saved_work(dir.path(), "OLD"), why)) << why;
  EXPECT_FALSE(fs::exists(dir.path() / "OLD.SAV"));
  EXPECT_EQ(dir.read("OLD.IMG"), "content of OLD.IMG");
}

// Only what the designer leaves counts as kept work: a link at NAME.SAV or
// a file that has other names is not offered.
TEST(SavedWork, OnlyALoneFileIsKeptWork) {
  TempDir dir("saved_work"), outside("saved_out");
  make_files(dir, {{"DEMO.IMG", 100}, {"NEW.IMG", 100}});
  make_files(outside, {{"secret", 10}});
  fs::create_symlink(outside / "secret", dir / "DEMO.SAV");
  fs::create_hard_link(outside / "secret", dir / "NEW.SAV");
  EXPECT_FALSE(find_saved_work(dir.path(), "DEMO"));
  EXPECT_FALSE(find_saved_work(dir.path(), "NEW"));
}

// What stands at NAME.BAK is replaced by the old image, a link there never
// followed; the file it pointed to stays as it was.
TEST(SavedWork, ALinkAtTheBakIsReplacedNotFollowed) {
  TempDir dir("saved_work"), outside("saved_out");
  make_files(dir, {{"DEMO.IMG", 100}, {"DEMO.SAV", 10}});
  make_files(outside, {{"secret", 10}});
  fs::create_symlink(outside / "secret", dir / "DEMO.BAK");
  std::string why;
  ASSERT_TRUE(use_saved_work(*find_saved_work(dir.path(), "DEMO"), why)) << why;
  EXPECT_EQ(dir.read("DEMO.IMG"), "content of DEMO.SAV");
  EXPECT_FALSE(fs::is_symlink(dir / "DEMO.BAK"));
  EXPECT_EQ(dir.read("DEMO.BAK"), "content of DEMO.IMG");
  EXPECT_EQ(outside.read("secret"), "content of secret");
}

// While a designer holds the image, its files are that run's: the kept
// work is neither taken nor removed, and the user is told why; so too
// while something that is not a file stands at the lock file's name.
TEST(SavedWork, LeftAloneWhileADesignerHoldsTheImage) {
  struct Case {
    const char* what;
    bool link;
    const char* told;
  } cases[] = {{"a designer holds it", false, "DEMO is in use by another designer"},
               {"a link at DEMO.LCK", true, "DEMO.LCK is in the way: it is not a file"}};
  for (const auto& c : cases) {
    TempDir dir("saved_work");
    make_files(dir, {{"DEMO.IMG", 100}, {"DEMO.SAV", 10}});
    const auto w = find_saved_work(dir.path(), "DEMO");
    ASSERT_TRUE(w);
    host::FileLock held;
    if (c.link)
      fs::create_symlink("DEMO.IMG", dir / "DEMO.LCK");
    else
      ASSERT_EQ(held.take(dir / "DEMO.LCK", false), 0);
    std::string why;
    EXPECT_FALSE(use_saved_work(*w, why)) << c.what;
    EXPECT_NE(why.find(c.told), std::string::npos) << c.what << ": " << why;
    EXPECT_NE(why.find("DEMO.SAV is left as it is"), std::string::npos) << c.what << ": " << why;
    why.clear();
    EXPECT_FALSE(remove_saved_work(*w, why)) << c.what;
    EXPECT_NE(why.find(c.told), std::string::npos) << c.what << ": " << why;
    EXPECT_EQ(dir.read("DEMO.IMG"), "content of DEMO.IMG") << c.what;
    EXPECT_EQ(dir.read("DEMO.SAV"), "content of DEMO.SAV") << c.what;
    held.release();
    if (c.link) fs::remove(dir / "DEMO.LCK");
    EXPECT_TRUE(remove_saved_work(*w, why)) << c.what << ": " << why;
  }
}

// The question takes U, R, L or Esc in either letter case; any other key
// rings the bell and asks again. Using the .SAV opens it as an existing
// image; the kept work of a new image in mode 2, whose SAVE finds the fields
// that are still only marks.
TEST(SavedWork, TheOffer) {
  struct Case {
    const char* keys;
    int mode_before;
    const char* message;
    int mode_after;
    int bells;
    bool sav_left, img_is_sav;
  } cases[] = {
      {"u", 1, "DEMO.SAV is now DEMO.IMG; the old image is DEMO.BAK", 2, 0, false, true},
      {"U", 3, "DEMO.SAV is now DEMO.IMG; the old image is DEMO.BAK", 3, 0, false, true},
      {"xu", 2, "DEMO.SAV is now DEMO.IMG; the old image is DEMO.BAK", 2, 1, false, true},
      {"R", 1, "DEMO.SAV removed", 1, 0, false, false},
      {"l", 1, "", 1, 0, true, false},
      {"\x1b", 1, "", 1, 0, true, false},
  };
  for (const auto& c : cases) {
    TempDir dir("saved_work");
    make_files(dir, {{"DEMO.IMG", 100}, {"DEMO.SAV", 10}});
    console::Screen screen;
    console::ScriptedKeys keys;
    keys.text(c.keys);
    MenuValues v;
    v.image_name = "DEMO";
    v.image_mode = c.mode_before;
    EXPECT_EQ(offer_saved_work(screen, keys, dir.path(), v), c.message) << c.keys;
    EXPECT_NE(screen.row_text(6).find("DEMO.SAV"), std::string::npos) << screen.row_text(6);
    EXPECT_NE(screen.row_text(6).find("newer than DEMO.IMG"), std::string::npos);
    EXPECT_EQ(v.image_mode, c.mode_after) << c.keys;
    EXPECT_EQ(screen.bells(), c.bells) << c.keys;
    EXPECT_EQ(fs::exists(dir.path() / "DEMO.SAV"), c.sav_left) << c.keys;
    EXPECT_EQ(dir.read("DEMO.IMG") == "content of DEMO.SAV", c.img_is_sav) << c.keys;
    EXPECT_TRUE(keys.empty()) << c.keys;
  }
}

// No .SAV: nothing asked, no key read.
// A long image name stays on its rows of the offer, ended by the cut mark.
TEST(SavedWork, ALongImageNameIsCutOnTheOffer) {
  const std::string name(300, 'N');
  SavedWork w;
  w.sav_name = name + ".SAV";
  w.img_name = name + ".IMG";
  w.bak_name = name + ".BAK";
  w.img_exists = true;
  console::Screen s;
  console::ScriptedKeys keys;
  keys.add(console::key::Esc);
  EXPECT_EQ(ask_saved_work(s, keys, w), SavedChoice::Leave);
  EXPECT_EQ(s.text(6, 5, 76), std::string(75, 'N') + "\xAF");
  EXPECT_EQ(s.text(9, 7, 74), "U  use it as the image (" + std::string(49, 'N') + "\xAF");
  EXPECT_EQ(s.row_text(7), std::string(80, ' '));
}

TEST(SavedWork, NothingToOffer) {
  TempDir dir("saved_work");
  make_files(dir, {{"DEMO.IMG", 10}});
  console::Screen screen;
  console::ScriptedKeys keys;
  MenuValues v;
  v.image_name = "DEMO";
  EXPECT_EQ(offer_saved_work(screen, keys, dir.path(), v), "");
  EXPECT_EQ(v.image_mode, 1);
}

}  // namespace
}  // namespace qf
