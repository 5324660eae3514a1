// The block file of each run: its own in the runtime directory, gone when
// the run is over; the runs that ended without removing theirs swept by the
// next, which tells of the work one ended from outside kept.
#include "qf/runs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace qf {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

// The runtime directory under a temporary directory of the test's own.
class Runs : public ::testing::Test {
 protected:
  Runs() {
    for (auto& [name, value] : saved_)
      if (const char* v = std::getenv(name)) value = v;
    unsetenv("XDG_RUNTIME_DIR");
    unsetenv(kRunLockEnv);
    setenv("TMPDIR", tmp_.path().c_str(), 1);
  }
  ~Runs() override {
    for (const auto& [name, value] : saved_)
      value ? setenv(name, value->c_str(), 1) : unsetenv(name);
  }
  fs::path runtime_dir() const { return tmp_ / ("xelo1-" + std::to_string(getuid())); }

  // A run that ended without removing its block: handed in for image DEMO
  // in drive, and never written back, as when a signal ends the designer.
  fs::path ended_run(const fs::path& drive) {
    fs::create_directories(runtime_dir());
    fs::permissions(runtime_dir(), fs::perms::owner_all);
    host::RunFiles r;
    EXPECT_EQ(r.create(runtime_dir(), "qf", drive.string()), 0);
    core::Handover hb;
    MenuValues v;
    v.image_name = "DEMO";
    to_block(v, hb);
    std::string why;
    EXPECT_TRUE(core::write_block_file(r.file("blk"), hb, why)) << why;
    fs::last_write_time(r.file("blk"), fs::file_time_type::clock::now() - std::chrono::hours(1));
    return r.file("blk");
  }

  TempDir tmp_{"runs"};
  TempDir drive_{"drive"};
  std::pair<const char*, std::optional<std::string>> saved_[3] = {
      {"TMPDIR", {}}, {"XDG_RUNTIME_DIR", {}}, {kRunLockEnv, {}}};
};

TEST_F(Runs, EachRunHasItsOwnBlockFileUntilItIsOver) {
  RunBlock a, b;
  std::vector<EndedRun> ended;
  std::string why;
  ASSERT_TRUE(new_run_block(drive_.path(), a, ended, why)) << why;
  ASSERT_TRUE(new_run_block(drive_.path(), b, ended, why)) << why;
  EXPECT_NE(a.path, b.path);
  EXPECT_EQ(a.path.parent_path(), runtime_dir());
  EXPECT_TRUE(ended.empty()) << "the first run is alive";
  ASSERT_TRUE(core::write_block_file(a.path, core::Handover{}, why)) << why;
  end_run(a);
  EXPECT_FALSE(fs::exists(a.path));
  EXPECT_TRUE(fs::exists(b.own->file("lock"))) << "the other run's stays";
  // A named block file is never removed, whatever the variable says.
  TempDir mine("mine");
  mine.write("my.blk", "");
  setenv(kRunLockEnv, "3", 1);
  RunBlock named = named_block(mine / "my.blk");
  EXPECT_FALSE(named.own);
  end_run(named);
  EXPECT_TRUE(fs::exists(mine / "my.blk"));
}

// Ended runs go; one ended from outside with its work kept in NAME.SAV
// newer than its block is told of first, its drive named when not this one.
TEST_F(Runs, EndedRunsAreSweptAndWorkKeptIsToldOf) {
  TempDir elsewhere("elsewhere");
  const fs::path kept_here = ended_run(drive_.path());
  const fs::path kept_elsewhere = ended_run(elsewhere.path());
  drive_.write("DEMO.SAV", "work");
  elsewhere.write("DEMO.SAV", "work");
  fs::last_write_time(elsewhere / "DEMO.SAV",
                      fs::file_time_type::clock::now() - std::chrono::minutes(1));
  TempDir nothing("nothing");
  const fs::path nothing_kept = ended_run(nothing.path());
  host::RunFiles alive;
  ASSERT_EQ(alive.create(runtime_dir(), "qf", ""), 0);
  RunBlock b;
  std::vector<EndedRun> ended;
  std::string why;
  ASSERT_TRUE(new_run_block(drive_.path(), b, ended, why)) << why;
  for (const fs::path& p : {kept_here, kept_elsewhere, nothing_kept})
    EXPECT_FALSE(fs::exists(p)) << p;
  EXPECT_TRUE(fs::exists(alive.file("lock")));
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_TRUE(ended[0].here);
  EXPECT_EQ(describe_ended(ended[0])[0],
            "The designer was ended from outside; its work was kept in DEMO.SAV.");
  EXPECT_FALSE(ended[1].here);
  EXPECT_EQ(describe_ended(ended[1])[0],
            "The designer was ended from outside; its work was kept in " +
                (elsewhere / "DEMO.SAV").string() + ".");
  EXPECT_EQ(describe_ended(ended[0])[1], "run_marker 0  quit_code 0  quit_code_2 0");
}

}  // namespace
}  // namespace qf
