// Lock files: one holder at a time, a planted entry never followed, a dead
// holder's lock gone with it; the private runtime directory.
#include "host/lock_file.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <latch>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;

TEST(FileLock, OneHolderAtATime) {
  test_support::TempDir dir("lock");
  host::FileLock a, b;
  ASSERT_EQ(a.take(dir / "X.LCK", false), 0);
  EXPECT_EQ(b.take(dir / "X.LCK", false), EWOULDBLOCK);
  EXPECT_FALSE(b.held());
  a.release();
  EXPECT_EQ(b.take(dir / "X.LCK", false), 0);
  EXPECT_TRUE(fs::is_regular_file(dir / "X.LCK")) << "the lock file is kept";
}

// Whatever stands at the name but a file is left as it is and refused.
TEST(FileLock, PlantedEntriesAreNeverFollowedNorRemoved) {
  test_support::TempDir dir("lock");
  dir.write("IMG", "image");
  fs::create_symlink(dir / "IMG", dir / "L.LCK");
  fs::create_symlink(dir / "NONE", dir / "D.LCK");
  fs::create_directory(dir / "DIR.LCK");
  ASSERT_EQ(::mkfifo((dir / "F.LCK").c_str(), 0600), 0);
  struct Case {
    const char* name;
    int err;
  };
  const Case cases[] = {{"L.LCK", ELOOP}, {"D.LCK", ELOOP}, {"DIR.LCK", EISDIR}, {"F.LCK", EINVAL}};
  for (const auto& c : cases) {
    host::FileLock l;
    EXPECT_EQ(l.take(dir / c.name, false), c.err) << c.name;
    EXPECT_TRUE(host::not_a_file(c.err)) << c.name;
  }
  EXPECT_EQ(read_file(dir / "IMG"), "image");
  EXPECT_TRUE(fs::is_symlink(dir / "L.LCK"));
  EXPECT_TRUE(fs::is_symlink(dir / "D.LCK"));
  EXPECT_FALSE(fs::exists(dir / "NONE")) << "a dangling link's target is not made";
  EXPECT_TRUE(fs::is_directory(dir / "DIR.LCK"));
  EXPECT_FALSE(host::not_a_file(EACCES));
}

// A file made gets the mode asked whatever the umask; one found keeps its
// own.
TEST(FileLock, TheModeOfAFileMadeAndOfOneFound) {
  test_support::TempDir dir("lock");
  const mode_t mask = ::umask(077);
  struct Case {
    const char* name;
    std::optional<mode_t> asked;
    mode_t want;
  };
  const Case cases[] = {{"A.LCK", 0444, 0444}, {"B.LCK", 0440, 0440}, {"C.LCK", {}, 0600}};
  for (const auto& c : cases) {
    host::FileLock l;
    ASSERT_EQ(l.take(dir / c.name, false, c.asked), 0) << c.name;
    struct stat st {};
    ASSERT_EQ(::stat((dir / c.name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.want) << c.name;
    l.release();
    EXPECT_EQ(l.take(dir / c.name, false, 0644), 0) << c.name;
    ASSERT_EQ(::stat((dir / c.name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.want) << c.name << ": a file found keeps its mode";
  }
  ::umask(mask);
}

// Starters released at once, with or without a link at the name: never two
// holders, and the link stays where it is.
TEST(FileLock, StartersAtOnceNeverShareIt) {
  constexpr int kStarters = 30, kRounds = 40;
  test_support::TempDir dir("lock");
  const fs::path p = dir / "X.LCK";
  for (const bool link : {true, false}) {
    for (int round = 0; round < kRounds; ++round) {
      fs::remove(p);
      if (link) fs::create_symlink("../NONE", p);
      std::vector<host::FileLock> locks(kStarters);
      std::latch go(kStarters);
      std::vector<std::thread> starters;
      for (auto& l : locks)
        starters.emplace_back([&go, &l, &p] {
          go.arrive_and_wait();
          l.take(p, false);
        });
      for (auto& t : starters) t.join();
      int held = 0;
      for (const auto& l : locks) held += l.held();
      const char* what = link ? "a link at the name" : "no link";
      ASSERT_LE(held, 1) << what << ", round " << round;
      ASSERT_EQ(held, link ? 0 : 1) << what << ", round " << round;
      if (link) {
        ASSERT_TRUE(fs::is_symlink(p)) << "round " << round;
      }
    }
  }
}

// A starter whose name was taken from under it while it waited locks the
// file that now stands at the name, not the one it opened.
TEST(FileLock, TheNameMustStillLeadToTheLockedFile) {
  test_support::TempDir dir("lock");
  const fs::path p = dir / "X.LCK";
  host::FileLock first, waiter, third;
  ASSERT_EQ(first.take(p, false), 0);
  std::thread t([&] { waiter.take(p, true); });
  // Until the waiter is blocked on the lock (a "->" line of /proc/locks).
  for (int i = 0; i < 500 && read_file("/proc/locks").find("->") == std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_NE(read_file("/proc/locks").find("->"), std::string::npos);
  fs::remove(p);
  first.release();
  t.join();
  ASSERT_TRUE(waiter.held());
  EXPECT_EQ(third.take(p, false), EWOULDBLOCK) << "two holders: one of a name no longer there";
}

TEST(FileLock, ADeadHolderLeavesNoLock) {
  test_support::TempDir dir("lock");
  const fs::path p = dir / "X.LCK";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    host::FileLock l;
    if (l.take(p, false) != 0) _exit(1);
    raise(SIGKILL);
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  host::FileLock l;
  EXPECT_EQ(l.take(p, false), 0);
}

TEST(FileLock, AProgramStartedByExecDoesNotHoldIt) {
  test_support::TempDir dir("lock");
  const fs::path p = dir / "X.LCK";
  auto held = std::make_unique<host::FileLock>();
  ASSERT_EQ(held->take(p, false), 0);
  // posix_spawn returns once the child has exec'd.
  pid_t child = 0;
  char arg0[] = "sleep", arg1[] = "5";
  char* argv[] = {arg0, arg1, nullptr};
  ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
  held.reset();
  host::FileLock l;
  EXPECT_EQ(l.take(p, false), 0);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

TEST(RuntimeDir, PrivateXdgDirElseTempDir) {
  test_support::TempDir dir("rt");
  const char* old_xdg = std::getenv("XDG_RUNTIME_DIR");
  const std::string keep = old_xdg ? old_xdg : "";
  fs::create_directory(dir / "xdg");
  fs::permissions(dir / "xdg", fs::perms::owner_all);
  fs::create_directory(dir / "open");
  fs::permissions(dir / "open", fs::perms::all);
  fs::path out;
  setenv("XDG_RUNTIME_DIR", (dir / "xdg").c_str(), 1);
  EXPECT_EQ(host::runtime_dir(out), "");
  EXPECT_EQ(out, dir / "xdg" / "xelo1");
  // A runtime directory others may enter is passed over.
  setenv("XDG_RUNTIME_DIR", (dir / "open").c_str(), 1);
  setenv("TMPDIR", (dir / "open").c_str(), 1);
  EXPECT_EQ(host::runtime_dir(out), "");
  EXPECT_EQ(out, dir / "open" / ("xelo1-" + std::to_string(getuid())));
  EXPECT_EQ(fs::status(out).permissions() & fs::perms::all, fs::perms::owner_all);
  // Someone else's entry at that name is not used.
  fs::remove(out);
  fs::create_symlink(dir / "xdg", out);
  EXPECT_NE(host::runtime_dir(out), "");
  unsetenv("TMPDIR");
  if (old_xdg)
    setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
