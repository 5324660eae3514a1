/*
 * Checks the scratch-file functions against a real file in a test directory, comparing the bytes
 * on disk with the lines in memory. The fixture sets up image PLAN, number 1, load_mode 3; as_read
 * puts pages of text in memory and fill_scratch turns them into the 201-record file that the
 * transfer tests then work on. The sample text carries its own line number, so a record written to
 * or read from the wrong place shows as a mismatch. Failures are brought about by fault hooks on
 * the Dos object, by what stands at the file's name, or by never opening the file.
 */
#include "imagestore/image_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/stage.h"
#include "tests/support/runtime_dir.h"
#include "tests/support/test_context.h"

namespace imagestore {

using namespace core;
namespace {

namespace fs = std::filesystem;

std::string blanks() {
  return std::string(kLineWidth, ' ');
}
std::string text_of(int n) {
  std::string s = "line " + std::to_string(n);
  s.resize(kLineWidth, '.');
  return s;
}

class ImageStore : public ::testing::Test {
 protected:
  ImageStore() {
    c_.hb.set_text(Item::image_name, "PLAN");
    c_.hb.set_int(Item::image_number, 1);
    c_.img.load_mode = 3;
  }
  // What SCR leaves: every line emptied, then the stored pages filled.
  void as_read(int pages) {
    for (auto& line : c_.img.image_line) line.clear();
    for (int n = 1; n <= 20 * pages; ++n) c_.img.image_line[n] = text_of(n);
    c_.img.page_count = pages;
  }
  std::string file_bytes() const { return t_.read("PLAN.SCC"); }
  // Records are 80 bytes with no separator and count from 1, so record 3 is bytes 160 to 239.
  std::string record(int n) const { return file_bytes().substr(size_t(n - 1) * 80, 80); }
  void expect_scratch_error(int code) {
    try {
      fill_scratch(c_);
      FAIL() << "no error";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.code, code);
      EXPECT_EQ(e.location, kLocScratch);
    }
  }

  // Must stay ahead of the references below: members are initialised in declaration order, and
  // those bind to parts of this one.
  test_support::TestContext t_{"imgstore", test_support::kNoColours};
  const fs::path& dir_ = t_.dir.path();
  console::Screen& screen_ = t_.screen;
  console::ScriptedKeys& keys_ = t_.keys;
  dos::Dos& dos_ = t_.dos;
  Context& c_ = t_.c;
};

TEST_F(ImageStore, NewImageHolds201BlankLines) {
  c_.ft.current_field = 5;
  // Three blanks are neither empty nor full width, so the check below also covers the widening of
  // a short blank line.
  c_.img.image_line[7] = "   ";
  new_image(c_);
  EXPECT_EQ(c_.ft.current_field, 0);
  for (int n = 1; n <= kImageLines; ++n) EXPECT_EQ(c_.img.image_line[n], blanks()) << n;
  for (int off = 0; off <= 180; off += 20) {
    c_.img.page_offset = off;
    EXPECT_FALSE(on_page_shown(c_, 201));
  }
  EXPECT_FALSE(fs::exists(dir_ / "PLAN.SCC"));
}

// Padding goes by blankness and not by length: "ab" keeps its two characters in memory, and
// as_record widens it when it is written.
TEST_F(ImageStore, PadlinesLeavesLinesWithText) {
  c_.img.image_line[3] = "ab";
  c_.img.image_line[4] = std::string(10, ' ');
  PADLINES(c_);
  EXPECT_EQ(c_.img.image_line[3], "ab");
  EXPECT_EQ(c_.img.image_line[4], blanks());
  EXPECT_EQ(c_.img.image_line[201], blanks());
}

TEST_F(ImageStore, LoadOfThreePagesFillsEveryRecord) {
  as_read(3);
  c_.img.page_offset = 40;
  fill_scratch(c_);
  // The file has its full 201 records although 60 lines hold text, so a later read of an unused
  // line finds a blank record.
  EXPECT_EQ(file_bytes().size(), 201u * 80u);
  for (int n = 1; n <= 60; ++n) EXPECT_EQ(record(n), text_of(n)) << n;
  for (int n = 61; n <= 201; ++n) EXPECT_EQ(record(n), blanks()) << n;
  EXPECT_EQ(c_.img.page_offset, 0);
  for (int n = 1; n <= 20; ++n) EXPECT_EQ(c_.img.image_line[n], text_of(n));
  // Lines off the page are zero-length strings in memory, unlike a line read from a blank record,
  // which has 80 blanks.
  for (int n = 21; n <= 201; ++n) EXPECT_EQ(c_.img.image_line[n], "") << n;
  READLINE(c_, 21);
  EXPECT_EQ(c_.img.image_line[21], text_of(21));
}

TEST_F(ImageStore, FetchlineReadsOnlyOffThePageShown) {
  as_read(2);
  fill_scratch(c_);
  c_.img.page_offset = 20;
  FETCHLINE(c_, 25);
  EXPECT_EQ(c_.img.image_line[25], "");
  c_.img.page_offset = 0;
  FETCHLINE(c_, 25);
  EXPECT_EQ(c_.img.image_line[25], text_of(25));
}

TEST_F(ImageStore, ParklineWritesOnlyOffThePageShown) {
  as_read(2);
  fill_scratch(c_);
  // Differs from record 5, so a write made by mistake would show in the file.
  c_.img.image_line[5] = std::string(80, 'x');
  PARKLINE(c_, 5);  // on page 1, which is shown
  EXPECT_EQ(c_.img.image_line[5], std::string(80, 'x'));
  EXPECT_EQ(record(5), text_of(5));
  c_.img.image_line[30] = std::string(80, 'y');
  PARKLINE(c_, 30);
  EXPECT_EQ(c_.img.image_line[30], "");
  EXPECT_EQ(record(30), std::string(80, 'y'));
}

TEST_F(ImageStore, RecordsAreEightyCharactersPadded) {
  as_read(1);
  fill_scratch(c_);
  // 85 characters: the last five are cut when the record is written and do not come back on
  // reading.
  const std::string long_line = std::string(80, 'a') + "bcdef";
  c_.img.image_line[50] = long_line;
  WRITELINE(c_, 50);
  EXPECT_EQ(c_.img.image_line[50], "");
  READLINE(c_, 50);
  EXPECT_EQ(c_.img.image_line[50], std::string(80, 'a'));
  c_.img.image_line[51] = "short";
  SAVELINE(c_, 51);
  EXPECT_EQ(c_.img.image_line[51], "short");
  EXPECT_EQ(record(51), "short" + std::string(75, ' '));
  EXPECT_EQ(record(52), blanks());  // the neighbour is untouched
}

TEST_F(ImageStore, PageSwapRoundTrip) {
  as_read(3);
  fill_scratch(c_);
  PARKPAGE(c_);
  for (int n = 1; n <= 20; ++n) EXPECT_EQ(c_.img.image_line[n], "");
  c_.img.page_offset = 40;
  LOADPAGE(c_);
  for (int n = 41; n <= 60; ++n) EXPECT_EQ(c_.img.image_line[n], text_of(n));
  EXPECT_EQ(c_.img.image_line[40], "");
  EXPECT_EQ(c_.img.image_line[61], "");
  dos_.close(kScratchFile);
  DROPPAGE(c_);  // no file access: works with the file closed
  for (int n = 41; n <= 60; ++n) EXPECT_EQ(c_.img.image_line[n], "");
}

TEST_F(ImageStore, ScanLimitAndCountersFromTheLoadedImage) {
  // slot: where the reader put the image's entries (numbers outside 1..6
  // are read as the first image).
  struct Case {
    int image_number;
    int slot;
    int total;
    int want_limit;
  } cases[] = {{1, 1, 3, 45}, {1, 1, 0, 0}, {2, 2, 4, 60}, {7, 1, 4, 60}, {0, 1, 2, 45}};
  for (const auto& cs : cases) {
    c_.ft.clear_all();
    const int lines[] = {0, 2, 45, 30, 60};
    for (int k = 1; k <= 4; ++k) c_.ft.field_line[k] = static_cast<int16_t>(lines[k]);
    c_.img.field_total = {};
    // The other slots stay 0, so a load that looked in the wrong one would report no fields. Image
    // numbers 7 and 0 must both land in slot 1.
    c_.img.field_total[cs.slot] = cs.total;
    c_.hb.set_int(Item::image_number, cs.image_number);
    as_read(1);
    fill_scratch(c_);
    EXPECT_EQ(c_.img.scan_limit, cs.want_limit) << cs.image_number << "/" << cs.total;
    EXPECT_EQ(c_.ft.current_field, cs.total);
    EXPECT_EQ(c_.ft.field_count, cs.total);
  }
}

TEST_F(ImageStore, ReloadReplacesAnOpenScratchFile) {
  as_read(2);
  fill_scratch(c_);
  // The second load runs with file 6 still open. Record 21 held text after the first load and has
  // to be blank after the second, with nothing left of the longer image.
  as_read(1);
  fill_scratch(c_);
  EXPECT_EQ(record(21), blanks());
  EXPECT_EQ(file_bytes().size(), 201u * 80u);
}

TEST_F(ImageStore, ScratchFileThatCannotBeOpenedThrows) {
  as_read(1);
  // This hook refuses the open. Disk full is not the one code that fill_scratch answers with
  // false, so it has to come out as a RuntimeError.
  dos_.set_faults({nullptr, [](const fs::path&) { return int(dos::kErrDiskFull); }});
  expect_scratch_error(dos::kErrDiskFull);
  EXPECT_FALSE(fs::exists(dir_ / "PLAN.SCC"));
}

TEST_F(ImageStore, ScratchFileInAMissingDirectoryThrows) {
  as_read(1);
  c_.hb.set_text(Item::image_name, "NOWHERE\\PLAN");
  try {
    fill_scratch(c_);
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    // The exact code is left open, but it cannot be kErrPathFileAccess: fill_scratch would return
    // false for that and the test would reach FAIL.
    EXPECT_NE(e.code, 0);
    EXPECT_EQ(e.location, kLocScratch);
  }
}

// The scratch file is the run's own: a link or a file with other names at
// its name is removed (the entry only) and the file made anew, a stale file
// is emptied and used; a directory or a FIFO there is left as it stands and
// the load is refused, and deleting the scratch file then removes nothing.
TEST_F(ImageStore, WhatStandsAtTheScratchFilesName) {
  const test_support::TempDir outside("imgstore_out");
  enum Kind { LinkToImage, HardLinkOut, StaleFile, Directory, Fifo };
  const struct {
    Kind kind;
    const char* what;
  } cases[] = {{LinkToImage, "a link to the image"},
               {HardLinkOut, "a hard link to a file outside"},
               {StaleFile, "a stale scratch file"},
               {Directory, "a directory"},
               {Fifo, "a FIFO"}};
  for (const auto& k : cases) {
    // The refused cases leave their directory or FIFO in place, so each case starts by emptying
    // the test directory.
    for (const auto& e : fs::directory_iterator(dir_)) fs::remove_all(e.path());
    t_.write("PLAN.IMG", "the image");
    test_support::write_file(outside / "secret", "outside");
    const fs::path at = dir_ / "PLAN.SCC";
    switch (k.kind) {
      case LinkToImage:
        fs::create_symlink("PLAN.IMG", at);
        break;
      case HardLinkOut:
        fs::create_hard_link(outside / "secret", at);
        break;
      case StaleFile:
        // 300 records are more than the 201 the load writes, so the size check below fails if the
        // old tail survives.
        t_.write("PLAN.SCC", std::string(300 * 80, 'z'));
        break;
      case Directory:
        t_.write("PLAN.SCC/KEEP", "inside");
        break;
      case Fifo:
        ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
        break;
    }
    as_read(1);
    const bool refused = k.kind == Directory || k.kind == Fifo;
    EXPECT_EQ(fill_scratch(c_), !refused) << k.what;
    EXPECT_EQ(dos_.is_open(kScratchFile), !refused) << k.what;
    EXPECT_EQ(t_.read("PLAN.IMG"), "the image") << k.what;
    EXPECT_EQ(test_support::read_file(outside / "secret"), "outside") << k.what;
    if (!refused) {
      // symlink_status does not follow links, so a link still standing here would be reported as a
      // link and not as the regular file it points to.
      const fs::file_status st = fs::symlink_status(at);
      EXPECT_TRUE(fs::is_regular_file(st)) << k.what;
      // A name still sharing its file with the one outside would count 2.
      EXPECT_EQ(fs::hard_link_count(at), 1u) << k.what;
      EXPECT_EQ(st.permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
          << k.what << ": private working state";
      EXPECT_EQ(file_bytes().size(), 201u * 80u) << k.what;
      EXPECT_EQ(record(1), text_of(1)) << k.what;
    }
    // After a refusal file 6 is not open, so this call goes by name, and that path too must leave
    // the directory or FIFO alone.
    delete_scratch(c_);
    EXPECT_EQ(fs::exists(fs::symlink_status(at)), refused) << k.what;
    if (k.kind == Directory) {
      EXPECT_EQ(t_.read("PLAN.SCC/KEEP"), "inside");
    }
    if (k.kind == Fifo) {
      EXPECT_TRUE(fs::is_fifo(fs::symlink_status(at)));
    }
  }
}

// Where drive C: takes no new file, the scratch file stands in this user's
// runtime directory, and goes from there at the end.
TEST_F(ImageStore, AScratchFileTheDriveRefusesStandsInTheRuntimeDirectory) {
  const test_support::RuntimeDir runtime;
  // Refuses new files directly in the test directory and lets others through with 0, so the
  // fallback place can still take the file.
  dos_.set_faults({nullptr, [this](const fs::path& p) {
                     return p.parent_path() == dir_ ? int(dos::kErrPermissionDenied) : 0;
                   }});
  as_read(2);
  EXPECT_TRUE(fill_scratch(c_));
  EXPECT_FALSE(fs::exists(dir_ / "PLAN.SCC"));
  std::vector<fs::path> made;
  for (const auto& e : fs::directory_iterator(runtime.path())) made.push_back(e.path());
  ASSERT_EQ(made.size(), 1u);
  // Only part of the name is compared, so the file may carry more than PLAN.SCC there.
  EXPECT_NE(made[0].filename().string().find("PLAN.SCC"), std::string::npos);
  READLINE(c_, 30);
  EXPECT_EQ(c_.img.image_line[30], text_of(30));
  delete_scratch(c_);
  EXPECT_FALSE(fs::exists(made[0]));
}

// The scratch file costs a few calls: the load writes it in one go, a page
// change writes the page shown in one write where it changed and reads the
// next page without a call. What it holds on the disk is, after each step,
// what the lines hold.
TEST_F(ImageStore, TheScratchFileInAFewCalls) {
  int calls = 0;
  // The comparison adds 0 or 1, so calls on paths other than the scratch file are not counted.
  dos_.set_faults(
      {.on_call = [&calls](const fs::path& p, const char*) { calls += p.extension() == ".SCC"; }});
  const auto expect_records = [this](const char* what) {
    ASSERT_EQ(file_bytes().size(), 201u * 80u) << what;
    for (int n = 1; n <= 200; ++n) {
      // Lines off the page are empty in memory, so what their records should hold is rebuilt with
      // text_of.
      const std::string want = on_page_shown(c_, n) ? c_.img.image_line[n] : text_of(n);
      EXPECT_EQ(record(n), want) << what << ": record " << n;
    }
  };
  as_read(10);
  fill_scratch(c_);
  // The bound lies far below 201, so a load that made a call for each record would fail.
  EXPECT_LE(calls, 40) << "the start on a ten-page image";
  expect_records("the start");

  struct Step {
    const char* what;
    int change;  // a line of the page shown changed first (0: none)
  } steps[] = {{"a page change", 0}, {"a page change after typing", 25}, {"one more", 48}};
  for (const auto& st : steps) {
    if (st.change) c_.img.image_line[st.change][0] = 'X';
    calls = 0;
    PARKPAGE(c_);
    c_.img.page_offset += 20;
    LOADPAGE(c_);
    EXPECT_LE(calls, 4) << st.what;
    if (st.change) {
      EXPECT_EQ(record(st.change), "X" + text_of(st.change).substr(1)) << st.what;
    }
    for (int n = c_.img.page_offset + 1; n <= c_.img.page_offset + 20; ++n)
      EXPECT_EQ(c_.img.image_line[n], record(n)) << st.what << ": line " << n;
  }
}

TEST_F(ImageStore, FailedWriteThrows) {
  as_read(1);
  dos_.set_faults({[](const fs::path&) { return int(dos::kErrDiskFull); }, nullptr});
  expect_scratch_error(dos::kErrDiskFull);
}

TEST_F(ImageStore, LineTransfersWithoutAScratchFileThrow) {
  EXPECT_THROW(READLINE(c_, 1), RuntimeError);
  c_.img.image_line[1] = "x";
  EXPECT_THROW(WRITELINE(c_, 1), RuntimeError);
  EXPECT_EQ(c_.img.image_line[1], "x");  // nothing lost on a failed write
  EXPECT_THROW(READLINE(c_, 0), RuntimeError);
  EXPECT_THROW(SAVELINE(c_, 202), RuntimeError);
}

TEST_F(ImageStore, DeleteScratchRemovesTheFile) {
  as_read(1);
  fill_scratch(c_);
  ASSERT_TRUE(fs::exists(dir_ / "PLAN.SCC"));
  delete_scratch(c_);
  EXPECT_FALSE(dos_.is_open(kScratchFile));
  EXPECT_FALSE(fs::exists(dir_ / "PLAN.SCC"));
  // File 6 is closed by now, so this call takes the delete by name, whose result is ignored.
  delete_scratch(c_);  // already gone: nothing to report
}

}  // namespace
}  // namespace imagestore
