// The designer program refuses bad block files and a standard input that is
// not a terminal with a clear message, a non-zero exit, and nothing changed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/handover.h"

namespace {

namespace fs = std::filesystem;

// Starts the built designer program through a shell in a fresh temporary directory and checks its
// exit status, its error text and that the directory is unchanged. Each test puts its block file
// in place, calls run_xelo1, and compares the Outcome with what it expects. Standard input is
// /dev/null throughout, so no run here can reach the interactive screens.
struct Outcome {
  int status;
  std::string err;
};

Outcome run_xelo1(const fs::path& dir, const std::string& args) {
  // The order of the redirections matters: standard error is first joined to the pipe, then
  // standard output alone is sent to /dev/null. The other way round, both would be discarded.
  const std::string cmd =
      "cd '" + dir.string() + "' && '" XELO1_PATH "' " + args + " </dev/null 2>&1 >/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  // Called only after the pipe is read to its end, so the child cannot block on a full pipe while
  // it is waited for.
  const int st = pclose(p);
  // -1 cannot be confused with a real exit status, which lies between 0 and 255.
  return {WIFEXITED(st) ? WEXITSTATUS(st) : -1, out};
}

class Xelo1Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this array, so it cannot be a string literal.
    char tmpl[] = "/tmp/xcliXXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
  }
  std::vector<uint8_t> read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  size_t entries() { return static_cast<size_t>(std::distance(fs::directory_iterator(dir_), {})); }
  fs::path dir_;
};

TEST_F(Xelo1Cli, BadBlockFilesAreRefused) {
  // At 96 bytes the block passes the length check that the 40-byte one fails, so the program gets
  // as far as the pointer.
  std::vector<uint8_t> outside(96, 0);
  outside[84] = 200;  // image_name points past the end
  outside[86] = 4;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;  // empty: no file at all
    const char* says;
  } cases[] = {
      {"missing", {}, "cannot read block file"},
      {"short", std::vector<uint8_t>(40, 1), "shorter than"},
      {"outside", outside, "points outside"},
  };
  for (const auto& [what, bytes, says] : cases) {
    if (!bytes.empty()) write("b.blk", bytes);
    // Counted after the block file is written, so only entries the program adds or removes make a
    // difference.
    const size_t before = entries();
    const Outcome o = run_xelo1(dir_, "b.blk");
    EXPECT_NE(o.status, 0) << what;
    EXPECT_NE(o.err.find(says), std::string::npos) << what << ": " << o.err;
    EXPECT_EQ(entries(), before) << what;
    if (!bytes.empty()) {
      EXPECT_EQ(read("b.blk"), bytes) << what;
    }
    // Harmless for the missing case, as fs::remove returns false when there is nothing to delete.
    fs::remove(dir_ / "b.blk");
  }
}

// A directory, a FIFO or a device in place of the block file: the message
// and status of a missing one, never an abort or a wait on the FIFO.
TEST_F(Xelo1Cli, BlockFilesThatAreNoFilesAreRefused) {
  fs::create_directory(dir_ / "dir.blk");
  ASSERT_EQ(mkfifo((dir_ / "fifo.blk").c_str(), 0600), 0);
  // A link to itself cannot be opened even by root.
  fs::create_symlink(dir_ / "loop.blk", dir_ / "loop.blk");
  // /dev/zero never ends, so a program reading it to the end of file would hang the test.
  const char* const cases[] = {"dir.blk", "fifo.blk", "/dev/null", "/dev/zero", "loop.blk"};
  for (const char* name : cases) {
    const size_t before = entries();
    const Outcome o = run_xelo1(dir_, std::string("'") + name + "'");
    EXPECT_EQ(o.status, 1) << name << ": " << o.err;
    EXPECT_EQ(o.err.rfind("xelo1: cannot read block file ", 0), 0u) << name << ": " << o.err;
    EXPECT_EQ(entries(), before) << name;
  }
}

TEST_F(Xelo1Cli, AnUnreadableBlockFileIsRefused) {
  if (geteuid() == 0)
    GTEST_SKIP() << "permissions do not stop root (the link loop above stands in)";
  write("b.blk", std::vector<uint8_t>(96, 0));
  // The file can still be removed in TearDown, since deletion depends on the directory's
  // permissions.
  chmod((dir_ / "b.blk").c_str(), 0);
  const Outcome o = run_xelo1(dir_, "b.blk");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("Permission denied"), std::string::npos) << o.err;
}

TEST_F(Xelo1Cli, StandardInputThatIsNotATerminal) {
  // The block comes from the real serializer, so the refusal is due to the input and not to the
  // block.
  core::Handover hb;
  hb.set_int(core::Item::image_mode, 1);
  hb.set_text(core::Item::image_name, "DEMO");
  const auto bytes = hb.serialize();
  write("b.blk", bytes);
  const Outcome o = run_xelo1(dir_, "b.blk");
  EXPECT_NE(o.status, 0);
  EXPECT_NE(o.err.find("terminal"), std::string::npos) << o.err;
  EXPECT_EQ(read("b.blk"), bytes);
  EXPECT_EQ(entries(), 1u);
}

TEST_F(Xelo1Cli, UsageWithoutABlockFile) {
  const Outcome o = run_xelo1(dir_, "");
  // Wrong usage has its own status, apart from the 1 of an unreadable block file.
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("usage: xelo1 BLOCKFILE"), std::string::npos);
}

}  // namespace
