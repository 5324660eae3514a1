// Whole host files: read with a size limit, written whole or not at all.
#include "dos/host_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Exercises the host file helpers against a real temporary directory that each test makes for
// itself. An empty string returned by a read or write means success, other text says why it
// failed, and counting directory entries shows whether a write left extra files.
size_t entries(const fs::path& d) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(d), {}));
}

TEST(HostFiles, ReadGivesTheBytesOrWhy) {
  test_support::TempDir dir("host_files");
  // The explicit length keeps the NUL and the "c" after it; a plain literal would stop at "ab".
  dir.write("A", std::string("ab\0c", 4));
  fs::create_directory(dir / "D");
  struct Case {
    const char* name;
    size_t limit;
    std::string why, bytes;
  };
  // The limit is inclusive: the 4 bytes of A pass at 4 and fail at 3.
  const Case cases[] = {
      {"A", 4, "", std::string("ab\0c", 4)},
      {"A", 3, "larger than 3 bytes", ""},
      {"D", 100, "is a directory", ""},
      {"NONE", 100, "No such file or directory", ""},
  };
  for (const auto& c : cases) {
    // Starts non-empty so the failing cases prove that the output is cleared.
    std::string bytes = "old";
    EXPECT_EQ(dos::read_host_file(dir / c.name, bytes, c.limit), c.why) << c.name;
    EXPECT_EQ(bytes, c.bytes) << c.name;
  }
}

TEST(HostFiles, WriteReplacesWholeAndLeavesNothingBehind) {
  test_support::TempDir dir("host_files");
  dir.write("OUT", "old contents");
  EXPECT_EQ(dos::write_host_file(dir / "OUT", "new"), "");
  EXPECT_EQ(dir.read("OUT"), "new");
  EXPECT_EQ(entries(dir.path()), 1u);
  // A directory in the way: refused, and no temporary file stays.
  fs::create_directory(dir / "D");
  EXPECT_NE(dos::write_host_file(dir / "D", "x"), "");
  EXPECT_TRUE(fs::is_directory(dir / "D"));
  EXPECT_EQ(entries(dir.path()), 2u);
  EXPECT_NE(dos::write_host_file(dir / "NO" / "OUT", "x"), "");
}

TEST(HostFiles, ScratchDirIsPrivateAndGoesAway) {
  fs::path p;
  {
    dos::ScratchDir s("host_files");
    p = s.path();
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_all);
    // With a file inside, removal at the end of the scope has to take the contents too.
    test_support::write_file(p / "X", "x");
  }
  EXPECT_FALSE(fs::exists(p));
}

}  // namespace
