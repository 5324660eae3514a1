// Lock files: one holder at a time, a planted entry never followed, a dead
// holder's lock gone with it; the private runtime directory.
#include "dos/lock_file.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;

TEST(FileLock, OneHolderAtATime) {
  test_support::TempDir dir("lock");
  dos::FileLock a, b;
  ASSERT_EQ(a.take(dir / "X.LCK", false), 0);
  // Both objects live in one process, so the lock has to belong to each opening of the file. A
  // classic per-process fcntl lock would let b in here.
  EXPECT_EQ(b.take(dir / "X.LCK", false), EWOULDBLOCK);
  EXPECT_FALSE(b.held());
  a.release();
  EXPECT_EQ(b.take(dir / "X.LCK", false), 0);
  EXPECT_TRUE(fs::is_regular_file(dir / "X.LCK")) << "the lock file is kept";
}

TEST(FileLock, PlantedEntriesAreNeverFollowed) {
  test_support::TempDir dir("lock");
  dir.write("IMG", "image");
  fs::create_symlink(dir / "IMG", dir / "L.LCK");
  fs::create_symlink(dir / "NONE", dir / "D.LCK");
  fs::create_directory(dir / "DIR.LCK");
  // Opening one end of a FIFO can block until the other end is opened, so a take that waited for a
  // peer would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((dir / "F.LCK").c_str(), 0600), 0);
  struct Case {
    const char* name;
    int err;
  };
  // A link counts as success because a lock is still obtained without touching the target. A
  // directory or FIFO is refused, each with its own errno.
  const Case cases[] = {{"L.LCK", 0}, {"D.LCK", 0}, {"DIR.LCK", EISDIR}, {"F.LCK", EINVAL}};
  for (const auto& c : cases) {
    dos::FileLock l;
    EXPECT_EQ(l.take(dir / c.name, false), c.err) << c.name;
  }
  EXPECT_EQ(read_file(dir / "IMG"), "image");
  EXPECT_FALSE(fs::is_symlink(dir / "L.LCK"));
  EXPECT_FALSE(fs::exists(dir / "NONE")) << "a dangling link's target is not made";
  EXPECT_TRUE(fs::is_directory(dir / "DIR.LCK"));
}

TEST(FileLock, ADeadHolderLeavesNoLock) {
  test_support::TempDir dir("lock");
  const fs::path p = dir / "X.LCK";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // SIGKILL runs no destructor, so only the kernel closing the child's descriptors can free the
  // lock. The child leaves by _exit if the take fails, which keeps it out of the parent's test
  // cleanup and makes the WIFSIGNALED check fail.
  if (child == 0) {
    dos::FileLock l;
    if (l.take(p, false) != 0) _exit(1);
    raise(SIGKILL);
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  dos::FileLock l;
  EXPECT_EQ(l.take(p, false), 0);
}

TEST(FileLock, AProgramStartedByExecDoesNotHoldIt) {
  test_support::TempDir dir("lock");
  const fs::path p = dir / "X.LCK";
  auto held = std::make_unique<dos::FileLock>();
  ASSERT_EQ(held->take(p, false), 0);
  // posix_spawn returns once the child has exec'd.
  pid_t child = 0;
  char arg0[] = "sleep", arg1[] = "5";
  char* argv[] = {arg0, arg1, nullptr};
  ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
  // The child is still sleeping when the parent lets go. Had it inherited the lock's descriptor,
  // the lock would outlive this reset and the take below would give EWOULDBLOCK.
  held.reset();
  dos::FileLock l;
  EXPECT_EQ(l.take(p, false), 0);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

TEST(RuntimeDir, PrivateXdgDirElseTempDir) {
  test_support::TempDir dir("rt");
  const char* old_xdg = std::getenv("XDG_RUNTIME_DIR");
  // The value is copied because a later setenv may invalidate the pointer from getenv. After that
  // old_xdg only tells whether the variable was set at all.
  const std::string keep = old_xdg ? old_xdg : "";
  fs::create_directory(dir / "xdg");
  fs::permissions(dir / "xdg", fs::perms::owner_all);
  fs::create_directory(dir / "open");
  fs::permissions(dir / "open", fs::perms::all);
  fs::path out;
  setenv("XDG_RUNTIME_DIR", (dir / "xdg").c_str(), 1);
  EXPECT_EQ(dos::runtime_dir(out), "");
  EXPECT_EQ(out, dir / "xdg" / "xelo1");
  // A runtime directory others may enter is passed over.
  setenv("XDG_RUNTIME_DIR", (dir / "open").c_str(), 1);
  setenv("TMPDIR", (dir / "open").c_str(), 1);
  EXPECT_EQ(dos::runtime_dir(out), "");
  EXPECT_EQ(out, dir / "open" / ("xelo1-" + std::to_string(getuid())));
  EXPECT_EQ(fs::status(out).permissions() & fs::perms::all, fs::perms::owner_all);
  // Someone else's entry at that name is not used.
  fs::remove(out);
  // The link leads to xdg, which is itself open to its owner only, so the refusal must come from
  // the entry being a link and not from the target's mode.
  fs::create_symlink(dir / "xdg", out);
  EXPECT_NE(dos::runtime_dir(out), "");
  unsetenv("TMPDIR");
  if (old_xdg)
    setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
