// The block file of a run of the menu: the one named on the command line,
// else a private one of the run's own in this user's runtime directory,
// made anew for each run and removed when the run is over. The run lives
// on across the execs between qf and xelo1 (one process all along), which
// keep its lock. Runs that ended without removing their block are swept
// when a new run is made; one ended from outside with its work kept is
// told of first.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/handover.h"
#include "host/run_files.h"
#include "qf/saved_work.h"

namespace qf {

// Names, in the programs the run execs, the descriptor holding its lock.
constexpr char kRunLockEnv[] = "XELO1_RUN_LOCK";

struct RunBlock {
  std::filesystem::path path;
  std::optional<host::RunFiles> own;  // set when the block file is this run's own
};

// A run ended from outside (its block never written back) that kept its
// work in NAME.SAV.
struct EndedRun {
  core::Handover hb;
  SavedWork kept;
  bool here = false;  // its drive C: is this menu's
};

// The block file named: this run's own when it is a run's block file and
// the run's lock came with this process across an exec.
RunBlock named_block(const std::filesystem::path& p);

// A new block file of this run's own, once the ended runs are swept: those
// ended from outside with their work kept are handed back, newest first.
// drive_c is this run's, noted for a later sweep. False with why.
bool new_run_block(const std::filesystem::path& drive_c, RunBlock& out,
                   std::vector<EndedRun>& ended, std::string& why);

// Before the exec of xelo1: the lock goes on with it, its descriptor named
// in the environment.
void hand_on(RunBlock& b);

// The run is over: its own block file goes.
void end_run(RunBlock& b);

// The words for an ended run, its NAME.SAV named with its directory when
// that is not this menu's drive C:.
std::vector<std::string> describe_ended(const EndedRun& r);

}  // namespace qf
