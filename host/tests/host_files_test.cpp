// Whole host files: read with a size limit or only when regular, written
// whole or not at all; what the host says of a file; private directories.
#include "host/host_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/small_disk.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

size_t entries(const fs::path& d) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(d), {}));
}

TEST(HostFiles, ReadGivesTheBytesOrWhy) {
  test_support::TempDir dir("host_files");
  dir.write("A", std::string("ab\0c", 4));
  fs::create_directory(dir / "D");
  struct Case {
    const char* name;
    size_t limit;
    std::string why, bytes;
  };
  const Case cases[] = {
      {"A", 4, "", std::string("ab\0c", 4)},
      {"A", 3, "larger than 3 bytes", ""},
      {"D", 100, "is a directory", ""},
      {"NONE", 100, "No such file or directory", ""},
  };
  for (const auto& c : cases) {
    std::string bytes = "old";
    EXPECT_EQ(host::read_host_file(dir / c.name, bytes, c.limit), c.why) << c.name;
    EXPECT_EQ(bytes, c.bytes) << c.name;
  }
}

TEST(HostFiles, WriteReplacesWholeAndLeavesNothingBehind) {
  test_support::TempDir dir("host_files");
  dir.write("OUT", "old contents");
  EXPECT_EQ(host::write_host_file(dir / "OUT", "new"), "");
  EXPECT_EQ(dir.read("OUT"), "new");
  EXPECT_EQ(entries(dir.path()), 1u);
  // A directory in the way: refused, and no temporary file stays.
  fs::create_directory(dir / "D");
  EXPECT_NE(host::write_host_file(dir / "D", "x"), "");
  EXPECT_TRUE(fs::is_directory(dir / "D"));
  EXPECT_EQ(entries(dir.path()), 2u);
  EXPECT_NE(host::write_host_file(dir / "NO" / "OUT", "x"), "");
}

TEST(HostFiles, ScratchDirIsPrivateAndGoesAway) {
  fs::path p;
  {
    host::ScratchDir s("host_files");
    p = s.path();
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_all);
    test_support::write_file(p / "X", "x");
  }
  EXPECT_FALSE(fs::exists(p));
}

std::vector<uint8_t> bytes_of(const std::string& s) {
  return {s.begin(), s.end()};
}

// Anything but a regular file is refused at once, never read from or
// waited on; a link to a regular file is read through.
TEST(HostFiles, ReadRegularFileRefusesTheRestWithoutWaiting) {
  test_support::TempDir dir("host_files");
  dir.write("A", std::string("ab\0c", 4));
  fs::create_directory(dir / "D");
  ASSERT_EQ(mkfifo((dir / "FIFO").c_str(), 0600), 0);
  fs::create_symlink(dir / "A", dir / "TO_A");
  fs::create_symlink(dir / "LOOP", dir / "LOOP");
  struct Case {
    fs::path path;
    int err;
    bool not_regular;
    std::string bytes;
  };
  const Case cases[] = {
      {dir / "A", 0, false, std::string("ab\0c", 4)},
      {dir / "TO_A", 0, false, std::string("ab\0c", 4)},
      {dir / "D", 0, true, ""},
      {dir / "FIFO", 0, true, ""},
      {"/dev/null", 0, true, ""},
      {dir / "LOOP", ELOOP, false, ""},
      {dir / "NONE", ENOENT, false, ""},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = bytes_of("old");
    const host::ReadEnd end = host::read_regular_file(c.path, bytes);
    EXPECT_EQ(end.err, c.err) << c.path;
    EXPECT_EQ(end.not_regular, c.not_regular) << c.path;
    EXPECT_EQ(bytes, bytes_of(c.bytes)) << c.path;
  }
}

// A limit: a larger file is refused from its size, a bounded prefix read
// at most; one of that size is read.
TEST(HostFiles, ReadRegularFileHasALimit) {
  test_support::TempDir dir("host_files");
  dir.write("F", "12345");
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(host::read_regular_file(dir / "F", bytes, 5).ok());
  EXPECT_EQ(bytes, bytes_of("12345"));
  const host::ReadEnd end = host::read_regular_file(dir / "F", bytes, 4);
  EXPECT_TRUE(end.too_large);
  EXPECT_EQ(end.err, 0);
  EXPECT_TRUE(bytes.empty());
}

// What a killed write of p left beside it goes, files and links only; the
// file itself and other names stay.
TEST(HostFiles, LeftoversOfAKilledWriteGo) {
  test_support::TempDir dir("host_files"), outside("host_out");
  outside.write("secret", "outside");
  for (const char* n : {"b.blk", ".b.blk.a1B2c3", ".b.blk.Zz9", ".b.blk.a1B2c3d", ".c.blk.a1B2c3"})
    dir.write(n, "x");
  fs::create_symlink(outside / "secret", dir / ".b.blk.l1n2k3");
  fs::create_directory(dir / ".b.blk.d1r2c3");
  host::remove_new_file_leftovers(dir / "b.blk");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".b.blk.Zz9", ".b.blk.a1B2c3d", ".b.blk.d1r2c3",
                                            ".c.blk.a1B2c3", "b.blk"}));
  EXPECT_EQ(outside.read("secret"), "outside");
}

// A new file is private; a replaced one keeps its mode; no temporary file
// stays, whether the replace worked or not.
TEST(HostFiles, ReplaceFileKeepsTheModeAndLeavesNothingBehind) {
  test_support::TempDir dir("host_files");
  EXPECT_EQ(host::replace_file(dir / "NEW", bytes_of("new")), 0);
  EXPECT_EQ(fs::status(dir / "NEW").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  dir.write("OLD", "old contents");
  fs::permissions(dir / "OLD", fs::perms::owner_read | fs::perms::owner_write |
                                   fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(host::replace_file(dir / "OLD", bytes_of("x")), 0);
  EXPECT_EQ(dir.read("OLD"), "x");
  EXPECT_EQ(fs::status(dir / "OLD").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  fs::create_directory(dir / "D");
  EXPECT_EQ(host::replace_file(dir / "D", bytes_of("x")), EISDIR);
  EXPECT_EQ(host::replace_file(dir / "NO" / "NEW", bytes_of("x")), ENOENT);
  EXPECT_EQ(entries(dir.path()), 3u);
}

// On a full disk the file is rewritten where it stands; contents that need
// more room than the disk has are refused with the old ones whole.
class FullDisk : public test_support::SmallDisk {};

TEST_F(FullDisk, ReplaceFileRewritesInPlaceOrLeavesTheOldWhole) {
  const std::string old(96, 'o');
  struct Case {
    const char* what;
    std::string bytes;
    int err;
  } cases[] = {
      {"shorter", "short", 0},
      {"as long", std::string(96, 's'), 0},
      {"longer, in room the file holds", std::string(200, 'l'), 0},
      {"longer than the disk has room for", std::string(64 * 1024, 'L'), ENOSPC},
  };
  for (const auto& c : cases) {
    const fs::path p = dir_ / (std::string("F ") + c.what);
    test_support::write_file(p, old);
  }
  fill();
  for (const auto& c : cases) {
    const fs::path p = dir_ / (std::string("F ") + c.what);
    EXPECT_EQ(host::replace_file(p, bytes_of(c.bytes)), c.err) << c.what;
    EXPECT_EQ(test_support::read_file(p), c.err ? old : c.bytes) << c.what;
  }
  EXPECT_EQ(entries(dir_), std::size(cases) + 1) << "no temporary file is left behind";
}

TEST_F(FullDisk, ReplaceFileOnADiskThatTakesNothingLeavesTheOldWhole) {
  const fs::path p = dir_ / "F";
  test_support::write_file(p, "old");
  read_only();
  EXPECT_EQ(host::replace_file(p, bytes_of("a longer new one")), EROFS);
  EXPECT_EQ(test_support::read_file(p), "old");
}

TEST(HostFiles, WhatTheHostSaysOfAFile) {
  test_support::TempDir dir("host_files");
  dir.write("A", "a");
  fs::create_directory(dir / "D");
  fs::create_symlink(dir / "A", dir / "TO_A");
  fs::create_symlink(dir / "NONE", dir / "DANGLING");
  struct Case {
    const char* name;
    bool exists, regular;
  } cases[] = {{"A", true, true},
               {"TO_A", true, true},
               {"D", true, false},
               {"NONE", false, false},
               {"DANGLING", false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(host::host_file_exists(dir / c.name), c.exists) << c.name;
    EXPECT_EQ(host::is_regular_host_file(dir / c.name), c.regular) << c.name;
    EXPECT_EQ(host::last_written(dir / c.name).has_value(), c.exists) << c.name;
  }
  const fs::file_time_type t = fs::file_time_type::clock::now() - std::chrono::hours(50);
  fs::last_write_time(dir / "A", t);
  const auto written = host::last_written(dir / "A");
  ASSERT_TRUE(written);
  EXPECT_EQ(std::chrono::system_clock::to_time_t(*written),
            std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(t)));
}

// Only a directory of this user, not a link and closed to everybody else,
// is private; create makes one.
TEST(HostFiles, PrivateDirIsRefusedUnlessOnlyThisUserMayEnter) {
  test_support::TempDir dir("host_files");
  fs::create_directory(dir / "OPEN");
  fs::permissions(dir / "OPEN", fs::perms::owner_all | fs::perms::group_exec);
  fs::create_directory(dir / "MINE");
  fs::permissions(dir / "MINE", fs::perms::owner_all);
  fs::create_directory_symlink(dir / "MINE", dir / "LINK");
  dir.write("FILE", "x");
  const auto refused = [](const fs::path& d) {
    return d.string() + " is not a private directory of this user";
  };
  struct Case {
    const char* name;
    bool create;
    std::string why;
  } cases[] = {
      {"MINE", false, ""},
      {"NEW", true, ""},
      {"MINE", true, ""},
      {"OPEN", false, refused(dir / "OPEN")},
      {"LINK", false, refused(dir / "LINK")},
      {"FILE", true, refused(dir / "FILE")},
      {"ABSENT", false, refused(dir / "ABSENT")},
      {"NO/NEW", true,
       "cannot create " + (dir / "NO/NEW").string() + ": No such file or directory"},
  };
  for (const auto& c : cases) EXPECT_EQ(host::private_dir(dir / c.name, c.create), c.why) << c.name;
  EXPECT_EQ(fs::status(dir / "NEW").permissions() & fs::perms::all, fs::perms::owner_all);
}

}  // namespace
