// A program in a pseudo-terminal of 80 x 25, fed keys one at a time: a key
// is written once the program waits for input again with nothing left to
// read, and its answer has ended when it waits once more. Its output is
// counted and, where asked, shown by a terminal emulator.
//
// Waiting for input: asleep in poll(..., -1), ppoll(..., NULL, ...) or a
// read of standard input, having run since the key was written
// (/proc/PID/stat, syscall, schedstat).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/vterm_screen.h"

namespace bench {

struct Launch {
  std::vector<std::string> argv;  // argv[0]: the program, by path or found on PATH
  std::filesystem::path dir;
  std::string term = "xterm-256color";
  std::vector<std::string> env;  // NAME=VALUE, set besides
  bool dump = false;             // the designer's grid on descriptor 3 (XELO1_SCREEN_DUMP)
  // Run under this command (strace and its options), the program its child.
  std::vector<std::string> wrapper;
};

struct KeyFigures {
  double cpu_us = 0;      // the process's CPU time from the key to its answer
  double latency_us = 0;  // from writing the key to the end of its answer
  size_t bytes = 0;       // written in answer
};

class PtyProgram {
 public:
  // emulate: feed what the program writes to a terminal emulator.
  PtyProgram(const Launch& launch, bool emulate);
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  // Until the program first waits for input.
  void start();
  // hands_back: the key ends the program's part (xelo1 handing back to
  // the menu program), and its answer with that.
  KeyFigures key(const std::string& bytes, bool hands_back = false);
  // Reads what the program wrote so far.
  void pump();
  // Ends the program; its CPU time over the whole run in microseconds, by
  // its own accounting as its parent sees it (0 under a wrapper).
  double end();

  // The process's CPU time so far, in microseconds.
  double cpu_us() const;
  long peak_kb() const;           // VmHWM
  long private_dirty_kb() const;  // Private_Dirty of smaps_rollup
  int dump_fd() const { return dump_; }
  const testsupport::VtermScreen& emulator() const { return *vt_; }
  size_t bytes() const { return bytes_; }

  // The emulator is not given the byte at this offset of the output.
  void drop_byte(size_t offset) { drop_at_ = offset; }
  // The key (1-based; 0 the start) whose answer held the dropped byte, or
  // -1 while it has not been written.
  long dropped_in_key() const { return dropped_in_; }
  // --trace: each piece of output on standard error, control bytes readable.
  bool trace = false;

 private:
  void wait_answer(unsigned long long slices);
  void wait_gone(const std::string& was);
  void find_program(const std::string& path);
  void feed(const char* data, size_t n);

  int master_ = -1, slave_ = -1, dump_ = -1;
  pid_t child_ = -1;  // the wrapper, or the program
  pid_t pid_ = -1;    // the program
  bool ended_ = false;
  size_t bytes_ = 0, keys_ = 0;
  size_t drop_at_ = static_cast<size_t>(-1);
  long dropped_in_ = -1;
  std::unique_ptr<testsupport::VtermScreen> vt_;
};

// Time on a CPU in nanoseconds, and how many times the process was put on
// one.
void sched_stat(pid_t pid, unsigned long long& run_ns, unsigned long long& slices);

}  // namespace bench
