// A run's files: a name of its own for each run, alive while a process of
// it holds the lock (across an exec too), found ended once none does, and
// swept with its files.
#include "host/run_files.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::read_file;

std::set<std::string> ended_names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& r : host::RunFiles::ended(dir, "qf")) names.insert(r.file("blk").string());
  return names;
}

TEST(RunFiles, EachRunHasANameOfItsOwnAndLivesWhileHeld) {
  test_support::TempDir dir("runs");
  host::RunFiles a, b;
  ASSERT_EQ(a.create(dir.path(), "qf", "/home/a"), 0);
  ASSERT_EQ(b.create(dir.path(), "qf", "/home/b"), 0);
  EXPECT_NE(a.file("blk"), b.file("blk"));
  EXPECT_EQ(a.file("blk").parent_path(), dir.path());
  EXPECT_TRUE(ended_names(dir.path()).empty()) << "both runs are alive";
  const fs::path lock = a.file("lock");
  EXPECT_EQ(read_file(lock), "/home/a");
  struct stat st {};
  ASSERT_EQ(::stat(lock.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(RunFiles, AnEndedRunIsFoundOnceAndSweptWithItsFiles) {
  test_support::TempDir dir("runs");
  fs::path block;
  {
    host::RunFiles gone;
    ASSERT_EQ(gone.create(dir.path(), "qf", "/home/x"), 0);
    block = gone.file("blk");
    dir.write(block.filename().string(), "block");
  }  // as when its process ends
  dir.write("other.lock", "");
  dir.write("qf-TOOLONG.lock", "");
  std::vector<host::RunFiles> ended = host::RunFiles::ended(dir.path(), "qf");
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0].file("blk"), block);
  EXPECT_EQ(ended[0].note(), "/home/x");
  EXPECT_TRUE(ended_names(dir.path()).empty()) << "a sweep in progress holds it";
  ended[0].remove({"blk"});
  EXPECT_FALSE(fs::exists(block));
  EXPECT_FALSE(fs::exists(ended[0].file("lock")));
  EXPECT_TRUE(fs::exists(dir / "other.lock")) << "only runs' files are swept";
  EXPECT_TRUE(fs::exists(dir / "qf-TOOLONG.lock"));
}

// The designer and the menu exec each other: the run lives on in the
// program its lock descriptor was kept for.
TEST(RunFiles, TheLockLastsAcrossAnExec) {
  test_support::TempDir dir("runs");
  auto run = std::make_unique<host::RunFiles>();
  ASSERT_EQ(run->create(dir.path(), "qf", ""), 0);
  const std::string block = run->file("blk").string();
  ASSERT_GE(run->keep_across_exec(), 0);
  pid_t child = 0;
  char arg0[] = "sleep", arg1[] = "30";
  char* argv[] = {arg0, arg1, nullptr};
  ASSERT_EQ(posix_spawnp(&child, "sleep", nullptr, nullptr, argv, environ), 0);
  run.reset();
  EXPECT_TRUE(ended_names(dir.path()).empty()) << "the exec'd program holds the run";
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(ended_names(dir.path()), std::set<std::string>{block});
}

TEST(RunFiles, AdoptedThroughTheInheritedDescriptorOnly) {
  test_support::TempDir dir("runs");
  host::RunFiles run;
  ASSERT_EQ(run.create(dir.path(), "qf", "/home/a"), 0);
  const int fd = run.keep_across_exec();
  ASSERT_GE(fd, 0);
  dir.write("mine.blk", "");
  dir.write("mine.lock", "");
  struct Case {
    fs::path file;
    int fd;
    int err;
  } cases[] = {
      {dir / "mine.blk", fd, ENOENT},           // not a run's file
      {run.file("blk"), -1, EBADF},             // no descriptor
      {run.file("blk"), STDERR_FILENO, EBADF},  // another file's
  };
  for (const auto& c : cases) {
    host::RunFiles r;
    EXPECT_EQ(r.adopt(c.file, "qf", c.fd), c.err) << c.file << " " << c.fd;
    EXPECT_FALSE(r.held());
  }
  // A child shares the descriptor as an exec'd program would.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    host::RunFiles r;
    _exit(r.adopt(run.file("blk"), "qf", fd) == 0 && r.note() == "/home/a" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  host::RunFiles other;
  ASSERT_EQ(other.create(dir.path(), "qf", ""), 0);
  const int other_fd = other.keep_across_exec();
  host::RunFiles r;
  EXPECT_EQ(r.adopt(run.file("blk"), "qf", other_fd), EBADF) << "another run's lock";
}

}  // namespace
