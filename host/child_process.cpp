/*
 * Reaps one child, waiting again when a signal interrupts.
 */
#include "host/child_process.h"

#include <sys/wait.h>

#include <cerrno>

namespace host {

int wait_child(pid_t child) {
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // Still encoded: read it with WIFEXITED and WEXITSTATUS.
  return status;
}

}  // namespace host
