// A new file put in place of an old one only once it is whole, and a close
// that reports what failed: the disk, or the print spooler.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "dos/dos.h"
#include "tests/support/temp_dir.h"

namespace dos {
namespace {

namespace fs = std::filesystem;
using test_support::read_file;
using test_support::write_file;

// Gives a test its own temporary directory as the root of C:. The members are built in the order
// they are declared, so dir_ and screen_ exist before dos_ takes the path and the address, and
// they outlive it at the end.
class Commit : public ::testing::Test {
 protected:
  Commit() : dos_(dir_.path(), &screen_) {}
  ~Commit() override { dos_.close_all(); }
  const fs::path& root() const { return dir_.path(); }
  // Counts the top level alone, so the directory DEMO.IMG with IN inside it is one entry.
  int entries() const {
    return static_cast<int>(std::distance(fs::directory_iterator(root()), {}));
  }
  test_support::TempDir dir_{"dos_commit"};
  console::Screen screen_;
  Dos dos_;
};

TEST_F(Commit, TheNewFileTakesTheOldOnesPlaceOrNothingChanges) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> before;  // given the root
    std::function<int(const fs::path&)> on_close;
    const char* leaf;
    int err;
    // Null where leaf can't name a file under the root; such a case checks the entry count but no
    // contents.
    const char* left;  // the file's host name and what it holds afterwards
    const char* holds;
    // Tells two failures apart: a close that fails has an err with this false, while a good close
    // whose result can't take the name sets it.
    bool not_placed = false;  // closed whole, but not put in leaf's place
  };
  const Case cases[] = {
      {"replaces, keeping the old name's letter case",
       [](const fs::path& r) { write_file(r / "demo.img", "old"); },
       {},
       "DEMO.IMG",
       kOk,
       "demo.img",
       "new"},
      {"creates a file that did not exist", {}, {}, "DEMO.IMG", kOk, "DEMO.IMG", "new"},
      {"a close that fails", [](const fs::path& r) { write_file(r / "DEMO.IMG", "old"); },
       [](const fs::path&) { return int(kErrDiskFull); }, "DEMO.IMG", kErrDiskFull, "DEMO.IMG",
       "old"},
      {"a directory in the way",
       [](const fs::path& r) { write_file(r / "DEMO.IMG" / "IN", "old"); },
       {},
       "DEMO.IMG",
       kErrPathFileAccess,
       "DEMO.IMG/IN",
       "old",
       true},
      {"a write-protected old file",
       [](const fs::path& r) {
         write_file(r / "DEMO.IMG", "old");
         // A rename needs write permission on the directory, not on the file it replaces, so the
         // refusal expected here can't be left to the rename itself.
         fs::permissions(r / "DEMO.IMG", fs::perms::owner_read | fs::perms::group_read);
       },
       {},
       "DEMO.IMG",
       kErrPermissionDenied,
       "DEMO.IMG",
       "old",
       true},
      {"a device name", {}, {}, "LPT1:", kErrBadFileName, nullptr, nullptr, true},
      {"a path instead of a name", {}, {}, "..\\X.IMG", kErrBadFileName, nullptr, nullptr, true},
  };
  for (const auto& k : cases) {
    for (const auto& e : fs::directory_iterator(root())) fs::remove_all(e.path());
    if (k.before) k.before(root());
    // Taken after before() and ahead of the open, so it counts the old files without DEMO.$IM.
    const int had = entries();
    // A case with no on_close passes an empty function, which also takes out the fault set by the
    // case before.
    dos_.set_faults({{}, {}, k.on_close});
    ASSERT_EQ(dos_.open_output(1, "DEMO.$IM"), kOk) << k.what;
    ASSERT_EQ(dos_.write_line(1, "new"), kOk);
    // Starts as the opposite of what is expected, so the check below fails if commit_as leaves it
    // unset.
    bool not_placed = !k.not_placed;
    EXPECT_EQ(dos_.commit_as(1, k.leaf, &not_placed), k.err) << k.what;
    EXPECT_EQ(not_placed, k.not_placed) << k.what;
    EXPECT_FALSE(dos_.is_open(1)) << k.what;
    EXPECT_FALSE(fs::exists(root() / "DEMO.$IM")) << k.what;
    if (k.left) {
      EXPECT_EQ(read_file(root() / k.left), std::string(k.holds) + (k.err ? "" : "\r\n")) << k.what;
    }
    // A commit adds an entry when there was nothing to replace (0 becomes 1); a replace keeps the
    // count at 1, and a failure keeps whatever there was.
    EXPECT_EQ(entries(), k.err == kOk && had == 0 ? 1 : had) << k.what;
  }
}

TEST_F(Commit, DiscardRemovesTheNewFile) {
  ASSERT_EQ(dos_.open_output(1, "DEMO.$IM"), kOk);
  dos_.discard(1);
  EXPECT_FALSE(dos_.is_open(1));
  EXPECT_EQ(entries(), 0);
  ASSERT_EQ(dos_.open_input(2, "DEMO.$IM"), kErrFileNotFound);
}

TEST_F(Commit, SpoolerExitStatusAndWordsComeBackOnClose) {
  const fs::path bin = root() / "bin";
  fs::create_directory(bin);
  const char* p = std::getenv("PATH");
  const std::string old_path = p ? p : "";
  setenv("PATH", bin.c_str(), 1);
  const auto lp = [&bin](const std::string& body) {
    // Reading all the input first lets the write of "text" succeed, so the script's outcome shows
    // at the close.
    write_file(bin / "lp", "#!/bin/sh\n/bin/cat >/dev/null\n" + body + "\n");
    fs::permissions(bin / "lp", fs::perms::owner_all);
  };
  // Of two lines on the error output the first is kept. The last case dies by a signal, with no
  // exit status, and must not show the message of the case before it.
  struct Case {
    const char* body;
    int err;
    const char* said;
  } cases[] = {
      {"exit 0", kOk, ""},
      {"echo 'lp: Error - No default destination.' >&2; exit 1", kErrDeviceFault,
       "lp: Error - No default destination."},
      {"echo first >&2; echo second >&2; exit 3", kErrDeviceFault, "first"},
      {"kill -9 $$", kErrDeviceFault, ""},
  };
  for (const auto& k : cases) {
    lp(k.body);
    ASSERT_EQ(dos_.open_output(3, "LPT3:"), kOk);
    EXPECT_EQ(dos_.write_line(3, "text"), kOk);
    EXPECT_EQ(dos_.close(3), k.err) << k.body;
    EXPECT_EQ(dos_.device_message(), k.said) << k.body;
  }
  setenv("PATH", old_path.c_str(), 1);
}

}  // namespace
}  // namespace dos
