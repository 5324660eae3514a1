// A program run and waited for: its status, its error output caught; a file
// of the installation found.
#include "host/programs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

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
    EXPECT_EQ(host::run_program("/bin/sh", {"-c", c.script}, said), c.status) << c.script;
    EXPECT_EQ(said, c.said) << c.script;
  }
}

TEST(RunProgram, KeepsTheTailOfALongErrorOutput) {
  std::string said;
  const char* script = "i=0; while [ $i -lt 2000 ]; do echo line$i >&2; i=$((i+1)); done";
  EXPECT_EQ(host::run_program("/bin/sh", {"-c", script}, said), 0);
  EXPECT_EQ(said.size(), 4096u);
  EXPECT_EQ(said.substr(said.size() - 9), "line1999\n");
}

TEST(RunProgram, AMissingProgramIsAnErrno) {
  std::string said = "old";
  EXPECT_EQ(host::run_program("/nonexistent/xelo-entry", {}, said), -ENOENT);
  EXPECT_EQ(said, "");
}

// The help file beside the programs (the build tree) wins; an install has it
// in the data directory beside bin; with neither, the path beside.
TEST(ResourceFile, BesideThenDataDirectory) {
  struct Case {
    const char* what;
    std::vector<std::string> present;  // relative to the prefix
    const char* want;
  } cases[] = {
      {"build tree", {"bin/help.seq", "share/xelo1/help.seq"}, "bin/help.seq"},
      {"installed", {"share/xelo1/help.seq"}, "bin/" XELO_DATA_FROM_BIN "/help.seq"},
      {"neither", {}, "bin/help.seq"},
      {"a directory of that name", {"share/xelo1/help.seq/"}, "bin/help.seq"},
  };
  for (const auto& c : cases) {
    test_support::TempDir tmp("resource");
    const std::filesystem::path bin = tmp.path() / "bin";
    std::filesystem::create_directories(bin);
    for (const std::string& f : c.present) {
      const std::filesystem::path p = tmp.path() / f;
      if (f.back() == '/') {
        std::filesystem::create_directories(p);
      } else {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << "x";
      }
    }
    EXPECT_EQ(host::resource_file(bin, "help.seq"), tmp.path() / c.want) << c.what;
  }
}

}  // namespace
