// A child process started with posix_spawn: its file actions and the wait
// for its end.
#pragma once

#include <spawn.h>
#include <sys/types.h>

namespace host {

// posix_spawn's file actions, destroyed on every path out.
struct SpawnActions {
  posix_spawn_file_actions_t a;
  SpawnActions() { posix_spawn_file_actions_init(&a); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&a); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
};
// Waits for the child; its wait status, or -1.
int wait_child(pid_t child);

}  // namespace host
