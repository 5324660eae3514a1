// The worksheet file: opened by name, never emptied, refused when it is no
// regular file; appends that are whole or gone; a replace that leaves the
// old file or the whole new one.
#include "host/sheet_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;

std::string read_all(const host::SheetFile& f, uint64_t from) {
  std::string out;
  char buf[7];  // small, so reads are pieced together
  // A negative count from read_at ends the loop just as the end of the file does, so a failed read
  // shows up as text cut short.
  for (long n; (n = f.read_at(from + out.size(), buf, sizeof buf)) > 0;)
    out.append(buf, static_cast<size_t>(n));
  return out;
}

TEST(SheetFile, OpensByNameAndNeverEmpties) {
  test_support::TempDir dir("sheet");
  host::SheetFile f;
  EXPECT_EQ(f.open(dir / "S.CSV", false), ENOENT);
  ASSERT_EQ(f.open(dir / "S.CSV", true), 0);
  // The second argument of append is the file's length so far: 0 for one just made, 6 once
  // "NAME\r\n" is in it, as in the tests further down.
  ASSERT_EQ(f.append("A,B\r\n", 0), 0);
  ASSERT_EQ(f.open(dir / "S.CSV", true), 0);
  EXPECT_EQ(read_all(f, 0), "A,B\r\n");
  EXPECT_EQ(read_all(f, 2), "B\r\n");
  host::HostFileId id;
  uint64_t size = 0;
  ASSERT_EQ(f.stat(id, size), 0);
  EXPECT_EQ(size, 5u);
}

TEST(SheetFile, RefusesWhatIsNoRegularFile) {
  test_support::TempDir dir("sheet");
  fs::create_directory(dir / "D.CSV");
  ASSERT_EQ(::mkfifo((dir / "F.CSV").c_str(), 0600), 0);
  host::SheetFile f;
  EXPECT_EQ(f.open(dir / "D.CSV", true), EISDIR);
  EXPECT_EQ(f.open(dir / "F.CSV", true), EINVAL) << "a FIFO neither hangs nor is written";
  EXPECT_FALSE(f.is_open());
}

// What stands at the name is told, so a message can say it.
TEST(SheetFile, TellsWhatStandsInsteadOfAFile) {
  test_support::TempDir dir("sheet");
  fs::create_directory(dir / "D.CSV");
  ASSERT_EQ(::mkfifo((dir / "F.CSV").c_str(), 0600), 0);
  // The link is followed, so the words describe the device it leads to and not the link.
  fs::create_symlink("/dev/null", dir / "N.CSV");
  dir.write("R.CSV", "A\r\n");
  const std::pair<const char*, const char*> cases[] = {
      {"D.CSV", "a directory"}, {"F.CSV", "a FIFO"}, {"N.CSV", "a device"}, {"R.CSV", ""}};
  for (const auto& [name, what] : cases) {
    host::SheetFile f;
    // The result is not looked at: not_regular has to answer after a refused open as well as after
    // a good one.
    f.open(dir / name, false);
    EXPECT_STREQ(f.not_regular(), what) << name;
  }
  if (geteuid() == 0) return;  // permissions do not stop root
  fs::permissions(dir / "R.CSV", fs::perms(0444));
  host::SheetFile f;
  EXPECT_EQ(f.open(dir / "R.CSV", false), EROFS) << "read, not written";
  fs::permissions(dir / "R.CSV", fs::perms(0));
  EXPECT_EQ(f.open(dir / "R.CSV", false), EACCES) << "not even read";
}

// The file-size limit makes the kernel take only part of a write, as a
// full disk does.
class SizeLimit {
 public:
  explicit SizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    // A write at the limit raises SIGXFSZ, which by default ends the process; with it ignored the
    // write fails with EFBIG and the test can look at the result.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit r = old_;
    // Only the soft limit is lowered, so the destructor can put it back without privileges.
    r.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &r);
  }
  // The limit holds for the whole process, so the tests keep the object in a small block of its
  // own.
  ~SizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  void (*old_handler_)(int) = nullptr;
};

TEST(SheetFile, AWriteThatFallsShortLeavesNothingOfIt) {
  test_support::TempDir dir("sheet");
  host::SheetFile f;
  ASSERT_EQ(f.open(dir / "S.CSV", true), 0);
  ASSERT_EQ(f.append("NAME\r\n", 0), 0);
  {
    // Six bytes are there and ten are allowed: four of the row's 14 bytes get in, and append has
    // to take them out again when it reports ENOSPC.
    SizeLimit limit(10);
    EXPECT_EQ(f.append("a longer row\r\n", 6), ENOSPC);
  }
  {
    SizeLimit limit(6);
    EXPECT_EQ(f.append("more\r\n", 6), EFBIG);
  }
  EXPECT_EQ(read_file(dir / "S.CSV"), "NAME\r\n");
  EXPECT_EQ(f.append("row\r\n", 6), 0);
  EXPECT_EQ(read_file(dir / "S.CSV"), "NAME\r\nrow\r\n");
}

TEST(SheetFile, ReplaceBesideKeepsTheModeAndTellsTheNewFile) {
  test_support::TempDir dir("sheet");
  dir.write("S.CSV", "old\r\n");
  fs::permissions(dir / "S.CSV", fs::perms(0640));
  host::SheetFile f;
  ASSERT_EQ(f.open(dir / "S.CSV", false), 0);
  host::HostFileId before, after;
  uint64_t size = 0;
  ASSERT_EQ(f.stat(before, size), 0);
  // f stays open across the replace, so the old file still exists when the new one is made and
  // their ids cannot match by reuse.
  ASSERT_EQ(host::replace_beside(dir / "S.CSV", "new\r\n"), 0);
  EXPECT_EQ(read_all(f, 0), "old\r\n") << "an open file is the old one still";
  ASSERT_EQ(f.open(dir / "S.CSV", false), 0);
  ASSERT_EQ(f.stat(after, size), 0);
  EXPECT_NE(before, after);
  EXPECT_EQ(read_file(dir / "S.CSV"), "new\r\n");
  EXPECT_EQ(fs::status(dir / "S.CSV").permissions(), fs::perms(0640));
  int others = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) others += e.path().filename() != "S.CSV";
  EXPECT_EQ(others, 0) << "no new file is left beside it";
}

TEST(SheetFile, ReplaceRemovesWhatAKilledReplaceLeft) {
  test_support::TempDir dir("sheet");
  dir.write("S.CSV", "old\r\n");
  // Six characters after the name mark what a killed replace left; the four of "keep" do not, so
  // that file must survive.
  dir.write(".S.CSV.a1B2c3", "half");
  dir.write(".S.CSV.keep", "not one");
  ASSERT_EQ(host::replace_beside(dir / "S.CSV", "new\r\n"), 0);
  EXPECT_FALSE(fs::exists(dir / ".S.CSV.a1B2c3"));
  EXPECT_TRUE(fs::exists(dir / ".S.CSV.keep"));
}

TEST(SheetFile, ReplaceThroughALinkReplacesItsTarget) {
  test_support::TempDir dir("sheet");
  fs::create_directory(dir / "data");
  dir.write("data/S.CSV", "old\r\n");
  fs::create_symlink(dir / "data/S.CSV", dir / "L.CSV");
  // A plain rename over the link's own name would turn the link into a file and leave data/S.CSV
  // with the old text.
  ASSERT_EQ(host::replace_beside(dir / "L.CSV", "new\r\n"), 0);
  EXPECT_TRUE(fs::is_symlink(dir / "L.CSV"));
  EXPECT_EQ(read_file(dir / "data/S.CSV"), "new\r\n");
}

TEST(SheetFile, AFailedReplaceLeavesTheOldFile) {
  test_support::TempDir dir("sheet");
  dir.write("S.CSV", "old\r\n");
  {
    // Three of the 13 bytes fit. Were the new text written over the old file, those three would
    // already have spoiled it.
    SizeLimit limit(3);
    EXPECT_EQ(host::replace_beside(dir / "S.CSV", "a new sheet\r\n"), EFBIG);
  }
  EXPECT_EQ(read_file(dir / "S.CSV"), "old\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  EXPECT_EQ(host::replace_beside(dir / "NONE.CSV", "x"), ENOENT);
}

}  // namespace
