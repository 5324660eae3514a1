/*
 * Gives a menu run its block file and ties that file to a lock that outlives an exec. A new run
 * first sweeps the blocks of ended runs, collects those with kept work, and then makes a block of
 * its own. hand_on puts the lock's descriptor number in the environment, and named_block reads it
 * back after an exec to adopt the file again. end_run removes an own block and leaves a merely
 * named one alone.
 */
#include "qf/runs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/text.h"
#include "host/host_files.h"
#include "host/lock_file.h"

namespace fs = std::filesystem;

namespace qf {

namespace {

constexpr char kPrefix[] = "qf";
constexpr char kBlockExt[] = "blk";

int inherited_lock() {
  const char* v = std::getenv(kRunLockEnv);
  if (v == nullptr) return -1;
  int fd = -1;
  return core::parse_int(v, fd) ? fd : -1;
}

// What an ended run leaves to be said: only work kept by a run ended from
// outside. Its files go either way.
std::optional<EndedRun> sweep_one(host::RunFiles& r, const fs::path& drive_c) {
  std::optional<EndedRun> said;
  core::Handover hb;
  std::string why;
  const fs::path block = r.file(kBlockExt);
  if (host::host_file_exists(block) && core::read_block_file(block, hb, why) && unanswered(hb)) {
    const fs::path run_c = r.note().empty() ? drive_c : fs::path(r.note());
    if (auto kept = kept_by_run(run_c, block, from_block(hb).image_name))
      said = EndedRun{hb, *kept, run_c == drive_c};
  }
  // The block goes last, since kept_by_run above still needs its time of writing.
  r.remove({kBlockExt});
  return said;
}

}  // namespace

RunBlock named_block(const fs::path& p) {
  RunBlock b{p, std::nullopt};
  if (const int fd = inherited_lock(); fd >= 0) {
    host::RunFiles r;
    if (r.adopt(p, kPrefix, fd) == 0) b.own = std::move(r);
  }
  return b;
}

bool new_run_block(const fs::path& drive_c, RunBlock& out, std::vector<EndedRun>& ended,
                   std::string& why) {
  fs::path dir;
  why = host::runtime_dir(dir);
  if (!why.empty()) return false;
  for (host::RunFiles& r : host::RunFiles::ended(dir, kPrefix))
    if (auto e = sweep_one(r, drive_c)) ended.push_back(*e);
  // A time that cannot be told sorts as the oldest, so it lands at the end of the newest-first
  // list.
  constexpr auto kOldest = std::chrono::system_clock::time_point::min();
  std::stable_sort(ended.begin(), ended.end(), [&](const EndedRun& a, const EndedRun& b) {
    return host::last_written(a.kept.sav).value_or(kOldest) >
           host::last_written(b.kept.sav).value_or(kOldest);
  });
  host::RunFiles run;
  if (const int err = run.create(dir, kPrefix, drive_c.string())) {
    why = "cannot make a block file in " + dir.string() + ": " + std::strerror(err);
    return false;
  }
  // The path is taken before the move, which gives run away.
  out.path = run.file(kBlockExt);
  out.own = std::move(run);
  return true;
}

// Without an own lock the variable is cleared, so a number inherited earlier is not passed on as
// this run's.
void hand_on(RunBlock& b) {
  const int fd = b.own ? b.own->keep_across_exec() : -1;
  if (fd >= 0)
    setenv(kRunLockEnv, std::to_string(fd).c_str(), 1);
  else
    unsetenv(kRunLockEnv);
}

void end_run(RunBlock& b) {
  if (b.own) b.own->remove({kBlockExt});
  b.own.reset();
}

std::vector<std::string> describe_ended(const EndedRun& r) {
  RunNotes n;
  n.kept = {r.here ? r.kept.sav_name : r.kept.sav.string(), r.kept.img_name, KeptFate::Kept};
  return describe(r.hb, n);
}

}  // namespace qf
