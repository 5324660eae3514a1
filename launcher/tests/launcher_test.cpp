// Runs the real sheetlaunch in a temporary directory with stand-in
// spreadsheet programs (shell scripts that log how they were started).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The padding centres the lines on 80 columns: (80 - 17) / 2 gives 31 blanks for the 123 names,
// (80 - 19) / 2 gives 30 for LOTUS.COM. Tests compare the text byte for byte.
const std::string kMessage = std::string(31, ' ') + "123.COM not found\r\n" + std::string(31, ' ') +
                             "123.EXE not found\r\n" + std::string(30, ' ') +
                             "LOTUS.COM not found\r\n\r\n";

// exit_code is -1 when the launcher was ended by a signal instead of exiting.
struct Result {
  std::string out;
  int exit_code = -1;
};

class Launcher : public ::testing::Test {
 protected:
  // A table test starts each case afresh by tearing down and setting up.
  void SetUp() override {
    tmp_.emplace("sheetlaunch");
    dir_ = tmp_->path();
  }
  void TearDown() override { tmp_.reset(); }

  // A stand-in that appends "<argv0> <argc-1> <XELO_PROBE>" to ran.log.
  void program(const fs::path& where, const std::string& name, bool executable = true,
               int exit_code = 0) {
    const fs::path p = where / name;
    // The temporary stream closes at the end of this statement, so the script is complete before
    // its mode is set and before the launcher can start it.
    std::ofstream(p) << "#!/bin/sh\necho \"$0 $# $XELO_PROBE\" >> \"" << (dir_ / "ran.log").string()
                     << "\"\nexit " << exit_code << "\n";
    fs::permissions(
        p, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
  }

  std::string log() const {
    std::ifstream in(dir_ / "ran.log");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  // env is the launcher's whole environment; nothing is taken over from the test process, and the
  // default is an empty one.
  Result run(const std::vector<std::string>& env = {}) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      if (chdir(dir_.c_str()) != 0) _exit(126);
      std::vector<char*> envp;
      for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
      envp.push_back(nullptr);
      char* argv[] = {const_cast<char*>(SHEETLAUNCH), nullptr};
      execve(SHEETLAUNCH, argv, envp.data());
      _exit(127);
    }
    // If the parent kept this write end open, the read loop would never see end of file.
    close(fds[1]);
    Result r;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    // Waiting comes after the pipe is drained, because a child blocked on a full pipe could not
    // exit.
    waitpid(pid, &status, 0);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }

  std::optional<test_support::TempDir> tmp_;
  fs::path dir_;
};

TEST_F(Launcher, NoneWouldStartPrintsTheMessageAndEndsWithZero) {
  const Result r = run();
  EXPECT_EQ(r.out, kMessage);
  EXPECT_EQ(r.exit_code, 0);
}

// Which programs are present (and executable) against which one is started.
TEST_F(Launcher, TriesTheNamesInOrderAndStartsTheFirstThatStarts) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, bool>> present;  // name, executable
    std::string started;                                // "" when none
  } cases[] = {
      {"only the second", {{"123.EXE", true}}, "./123.EXE"},
      {"only the third, in lower case", {{"lotus.com", true}}, "./lotus.com"},
      {"all three", {{"123.COM", true}, {"123.EXE", true}, {"LOTUS.COM", true}}, "./123.COM"},
      {"first not executable", {{"123.COM", false}, {"123.EXE", true}}, "./123.EXE"},
      {"none executable", {{"123.COM", false}, {"123.EXE", false}, {"LOTUS.COM", false}}, ""},
      {"a directory of that name", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without a new directory, the programs and ran.log of the previous case would carry over.
    TearDown();
    SetUp();
    for (const auto& [name, x] : c.present) program(dir_, name, x);
    // An empty list marks the directory case: a directory can have execute permission and still
    // cannot be started.
    if (c.present.empty()) fs::create_directory(dir_ / "123.COM");
    const Result r = run();
    EXPECT_EQ(r.exit_code, 0);
    if (c.started.empty()) {
      EXPECT_EQ(r.out, kMessage);
      EXPECT_EQ(log(), "");
    } else {
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(log(), c.started + " 0 \n");  // an empty command line
    }
  }
}

TEST_F(Launcher, TheSpreadsheetsExitCodeIsNotPassedOn) {
  program(dir_, "123.COM", true, 7);
  const Result r = run();
  EXPECT_EQ(log(), "./123.COM 0 \n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
}

TEST_F(Launcher, TheEnvironmentIsInherited) {
  program(dir_, "123.EXE");
  run({"XELO_PROBE=from-the-launcher", "PATH=/usr/bin:/bin"});
  EXPECT_EQ(log(), "./123.EXE 0 from-the-launcher\n");
}

// bin comes first on PATH and holds all three names, while the current directory has none, so a
// lookup through PATH would leave a line in ran.log.
TEST_F(Launcher, NothingOnTheSearchPathIsStarted) {
  const fs::path bin = dir_ / "bin";
  fs::create_directory(bin);
  program(bin, "123.COM");
  program(bin, "123.EXE");
  program(bin, "LOTUS.COM");
  const Result r = run({"PATH=" + bin.string() + ":/usr/bin:/bin"});
  EXPECT_EQ(r.out, kMessage);
  EXPECT_EQ(log(), "");
}

}  // namespace
