// A program run and waited for: its status, its error output caught.
#include "dos/programs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {

TEST(RunProgram, TellsHowItEndedAndWhatItSaid) {
  struct Case {
    const char* script;
    int status;
    std::string said;
  };
  const Case cases[] = {
      {"exit 0", 0, ""},
      {"echo 'xelo-entry: no such image' >&2; exit 1", 1, "xelo-entry: no such image\n"},
      {"echo out; exit 3", 3, ""},  // standard output is not caught
      {"kill -TERM $$", 128 + 15, ""},
  };
  for (const auto& c : cases) {
    std::string said;
    EXPECT_EQ(dos::run_program("/bin/sh", {"-c", c.script}, said), c.status) << c.script;
    EXPECT_EQ(said, c.said) << c.script;
  }
}

TEST(RunProgram, KeepsTheTailOfALongErrorOutput) {
  std::string said;
  const char* script = "i=0; while [ $i -lt 2000 ]; do echo line$i >&2; i=$((i+1)); done";
  EXPECT_EQ(dos::run_program("/bin/sh", {"-c", script}, said), 0);
  EXPECT_EQ(said.size(), 4096u);
  EXPECT_EQ(said.substr(said.size() - 9), "line1999\n");
}

TEST(RunProgram, AMissingProgramIsAnErrno) {
  std::string said = "old";
  EXPECT_EQ(dos::run_program("/nonexistent/xelo-entry", {}, said), -ENOENT);
  EXPECT_EQ(said, "");
}

}  // namespace
