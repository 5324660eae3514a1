// A designer killed at any moment of a save leaves the old image file or
// the complete new one, never a partial or a missing file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "tests/support/temp_dir.h"

namespace reports {
namespace {

namespace fs = std::filesystem;

int run(const fs::path& dir, const char* which) {
  const pid_t pid = fork();
  if (pid == 0) {
    execl(SAVE_KILL_DRIVER, "save_kill_driver", dir.c_str(), "once", which,
          static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts the saving loop; returns once it has begun.
pid_t start_loop(const fs::path& dir) {
  int p[2];
  if (pipe(p) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(p[1], 1);
    close(p[0]);
    close(p[1]);
    execl(SAVE_KILL_DRIVER, "save_kill_driver", dir.c_str(), "loop", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(p[1]);
  char ready = 0;
  if (read(p[0], &ready, 1) != 1) ready = 0;
  close(p[0]);
  return ready == 'R' ? pid : -1;
}

// A kill tests the order of the save's steps, not the disk: on files in
// memory each save's flush costs nothing, so the loop of kills stays short on
// a machine whose disk is busy.
fs::path kill_base() {
  std::error_code ec;
  return fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0
             ? fs::path("/dev/shm")
             : fs::temp_directory_path();
}

TEST(SaveKill, EveryKillLeavesTheOldOrTheNewImageWhole) {
  test_support::TempDir dir("xelo_kill", kill_base());
  ASSERT_EQ(run(dir.path(), "A"), 0);
  const std::string a = dir.read("DEMO.IMG");
  const auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(run(dir.path(), "B"), 0);
  const auto one_run = std::chrono::steady_clock::now() - t0;
  const std::string b = dir.read("DEMO.IMG");
  ASSERT_NE(a.size(), b.size());
  std::mt19937 rng(13);
  // Kills over the span of a few saves, however fast this build runs.
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(4 * one_run).count();
  std::uniform_int_distribution<int> delay_us(0, static_cast<int>(std::max<long>(span, 1000)));
  int saw_a = 0, saw_b = 0;
  for (int kill_no = 1; kill_no <= 250; ++kill_no) {
    const pid_t pid = start_loop(dir.path());
    ASSERT_GT(pid, 0);
    usleep(static_cast<useconds_t>(delay_us(rng)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "kill " << kill_no;
    ASSERT_TRUE(fs::exists(dir.path() / "DEMO.IMG")) << "kill " << kill_no;
    const std::string now = dir.read("DEMO.IMG");
    ASSERT_TRUE(now == a || now == b) << "kill " << kill_no << ": " << now.size() << " bytes";
    (now == a ? saw_a : saw_b)++;
  }
  // The kills fell both before and after saves were complete.
  EXPECT_GT(saw_a, 0);
  EXPECT_GT(saw_b, 0);
}

}  // namespace
}  // namespace reports
