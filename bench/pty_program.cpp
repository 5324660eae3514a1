/*
 * Runs a program on a pseudo-terminal of 25 by 80 and measures what each key costs it in CPU time,
 * elapsed time and bytes written back. The constructor forks the program, start() waits for its
 * first wait for input, and key() then sends one key at a time; end() kills and reaps it. An
 * answer counts as complete when Linux's /proc shows the program asleep for input again. Meanwhile
 * pump() drains the output, counts it in bytes_ and passes it to the emulated screen if there is
 * one. child_ is the process forked, pid_ the one measured; they differ only under a wrapper.
 */
#include "bench/pty_program.h"

#include <fcntl.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "tests/support/temp_dir.h"

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

std::string proc(pid_t pid, const char* what) {
  return "/proc/" + std::to_string(pid) + "/" + what;
}

// Makes control bytes readable on stderr: 27 becomes \E, and other bytes below 32 a caret and a
// letter, so 13 gives 13 + 64 = 77, ^M.
void trace_bytes(const char* data, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    const auto b = static_cast<unsigned char>(data[i]);
    out += b == 27  ? std::string("\\E")
           : b < 32 ? "^" + std::string(1, static_cast<char>(b + 64))
                    : std::string(1, static_cast<char>(b));
  }
  fprintf(stderr, "%s\n", out.c_str());
}

// Asleep (not stopped by a tracer) in poll(..., -1), ppoll(..., NULL, ...)
// or read(0, ...).
bool waits_for_input(pid_t pid) {
  const std::string stat = test_support::read_file(proc(pid, "stat"));
  // The name in parentheses may itself hold blanks or parentheses, so the last ')' is the one that
  // ends it; the state letter follows it.
  const size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos || stat.compare(name_end, 3, ") S") != 0) return false;
  std::istringstream in(test_support::read_file(proc(pid, "syscall")));
  long nr = -1;
  std::string fd, nfds, timeout;
  in >> nr >> fd >> nfds >> timeout;
  if (nr == SYS_read) return fd == "0x0";
#ifdef SYS_poll
  if (nr == SYS_poll)
    return timeout.size() >= 8 && timeout.compare(timeout.size() - 8, 8, "ffffffff") == 0;
#endif
  return nr == SYS_ppoll && timeout == "0x0";
}

// The pointers lead into args, which must stay alive and unchanged until the exec; the null ends
// the list as execvp requires.
std::vector<char*> c_args(std::vector<std::string>& args) {
  std::vector<char*> out;
  for (auto& a : args) out.push_back(a.data());
  out.push_back(nullptr);
  return out;
}

// In the child: the pty as the controlling terminal and standard streams,
// the environment of a terminal session, then the program.
[[noreturn]] void exec_child(const Launch& l, int slave, int dump) {
  // A process must lead its session before it can take a controlling terminal, so setsid comes
  // before TIOCSCTTY.
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  dup2(slave, 0);
  dup2(slave, 1);
  dup2(slave, 2);
  // The socket is close-on-exec, but the copy dup2 makes on 3 is not, so that one stays open in
  // the program.
  if (dump >= 0) dup2(dump, 3);
  setenv("TERM", l.term.c_str(), 1);
  setenv("LANG", "C.UTF-8", 1);
  unsetenv("LC_ALL");
  unsetenv("NO_COLOR");
  // Set after the defaults, so an entry can replace TERM or LANG, but before XELO1_SCREEN_DUMP,
  // which l.dump alone decides. Entries without '=' are skipped.
  for (const std::string& e : l.env)
    if (const size_t eq = e.find('='); eq != std::string::npos)
      setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
  if (l.dump)
    setenv("XELO1_SCREEN_DUMP", "3", 1);
  else
    unsetenv("XELO1_SCREEN_DUMP");
  std::vector<std::string> args = l.wrapper;
  args.insert(args.end(), l.argv.begin(), l.argv.end());
  std::vector<char*> argv = c_args(args);
  if (chdir(l.dir.c_str()) == 0) execvp(args[0].c_str(), argv.data());
  _exit(127);
}

}  // namespace

// schedstat holds the time on the CPU, the time waiting for one, both in nanoseconds, and the
// number of time slices run.
void sched_stat(pid_t pid, unsigned long long& run_ns, unsigned long long& slices) {
  std::istringstream in(test_support::read_file(proc(pid, "schedstat")));
  unsigned long long wait = 0;
  in >> run_ns >> wait >> slices;
}

PtyProgram::PtyProgram(const Launch& l, bool emulate) {
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
  int sv[2] = {-1, -1};
  if (l.dump && socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
    throw std::runtime_error("socketpair");
  if (emulate) vt_ = std::make_unique<testsupport::VtermScreen>(25, 80);
  child_ = fork();
  if (child_ == 0) exec_child(l, slave_, sv[1]);
  // With the parent's copy of the child's end closed, dump_ can reach end of file when the program
  // is gone.
  if (sv[1] >= 0) close(sv[1]);
  dump_ = sv[0];
  // pump() reads until nothing is left, which would block for ever on a blocking descriptor.
  fcntl(master_, F_SETFL, O_NONBLOCK);
  pid_ = child_;
  if (l.wrapper.empty()) return;
  try {
    find_program(l.argv[0]);
  } catch (...) {
    end();  // no destructor runs for an object not made
    close(master_);
    close(slave_);
    if (dump_ >= 0) close(dump_);
    throw;
  }
}

PtyProgram::~PtyProgram() {
  if (!ended_) end();
  close(master_);
  close(slave_);
  if (dump_ >= 0) close(dump_);
}

// Under a wrapper: its child, once that runs the program.
void PtyProgram::find_program(const std::string& path) {
  const auto give_up = Clock::now() + std::chrono::seconds(10);
  // /proc's exe link names the resolved file, so the path wanted is resolved too. A child just
  // forked still shows the wrapper there until it runs the program.
  const std::string want = fs::weakly_canonical(path).string();
  const std::string children =
      "/proc/" + std::to_string(child_) + "/task/" + std::to_string(child_) + "/children";
  for (;;) {
    std::istringstream in(test_support::read_file(children));
    pid_t pid = -1;
    std::error_code ec;
    if (in >> pid && fs::read_symlink(proc(pid, "exe"), ec).string() == want) {
      pid_ = pid;
      return;
    }
    if (Clock::now() > give_up) throw std::runtime_error("the program did not start");
    sched_yield();
  }
}

void PtyProgram::feed(const char* data, size_t n) {
  if (trace) trace_bytes(data, n);
  if (!vt_) return;
  // Leaves out the one byte at drop_at_, counted over the whole output; bytes_ does not yet
  // include this chunk. With bytes_ 100, n 50 and drop_at_ 120, 20 bytes are fed, one is skipped
  // and 29 follow.
  if (drop_at_ >= bytes_ && drop_at_ < bytes_ + n) {
    const size_t at = drop_at_ - bytes_;
    vt_->feed(std::string(data, at));
    vt_->feed(std::string(data + at + 1, n - at - 1));
    dropped_in_ = static_cast<long>(keys_);
    return;
  }
  vt_->feed(std::string(data, n));
}

void PtyProgram::pump() {
  char buf[4096];
  for (;;) {
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return;
    feed(buf, static_cast<size_t>(n));
    bytes_ += static_cast<size_t>(n);
  }
}

// Until the program waits for input again, having run since `slices`.
void PtyProgram::wait_answer(unsigned long long slices) {
  const auto give_up = Clock::now() + std::chrono::seconds(10);
  // The cheap probes first: asking the terminal for what is left to read
  // takes a lock the program's read takes too, and a program that spins
  // for it is charged for the spinning.
  for (;;) {
    pump();
    unsigned long long run = 0, now = 0;
    sched_stat(pid_, run, now);
    int pending = 0;
    // The changed slice count shows that the program has run since the key; without it, the sleep
    // from before the key would pass for the answer. The pending count makes sure no typed byte is
    // still unread.
    if (now != slices && waits_for_input(pid_) && ioctl(slave_, FIONREAD, &pending) == 0 &&
        pending == 0) {
      // Output written between the first pump and the sleep is still in the terminal and belongs
      // to this key.
      pump();
      return;
    }
    if (Clock::now() > give_up) throw std::runtime_error("the program did not answer");
    sched_yield();
  }
}

// Until the process no longer runs the program named `was`.
void PtyProgram::wait_gone(const std::string& was) {
  const auto give_up = Clock::now() + std::chrono::seconds(10);
  const std::string comm = proc(pid_, "comm");
  // An exec keeps the pid, so the changed name is what shows the handover.
  while (test_support::read_file(comm) == was) {
    pump();
    if (Clock::now() > give_up) throw std::runtime_error("the program did not hand back");
    sched_yield();
  }
  pump();
}

void PtyProgram::start() {
  // Any slice count but 0 passes, so this waits only for the first sleep on input.
  wait_answer(0);
}

KeyFigures PtyProgram::key(const std::string& bytes, bool hands_back) {
  unsigned long long run0 = 0, slices = 0, run1 = 0, s1 = 0;
  // The slice count and the name must be taken before the write, or a quick answer could already
  // have changed them.
  sched_stat(pid_, run0, slices);
  const size_t before = bytes_;
  const std::string name = hands_back ? test_support::read_file(proc(pid_, "comm")) : "";
  ++keys_;
  const auto t0 = Clock::now();
  if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("key not written");
  if (hands_back)
    wait_gone(name);
  else
    wait_answer(slices);
  const auto t1 = Clock::now();
  sched_stat(pid_, run1, s1);
  return {static_cast<double>(run1 - run0) / 1000.0,
          std::chrono::duration<double, std::micro>(t1 - t0).count(), bytes_ - before};
}

double PtyProgram::cpu_us() const {
  unsigned long long run = 0, slices = 0;
  sched_stat(pid_, run, slices);
  return static_cast<double>(run) / 1000.0;
}

long PtyProgram::peak_kb() const {
  // VmHWM is the peak resident size; stol skips the blanks before the number and stops at the
  // unit.
  std::istringstream in(test_support::read_file(proc(pid_, "status")));
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

long PtyProgram::private_dirty_kb() const {
  std::istringstream in(test_support::read_file(proc(pid_, "smaps_rollup")));
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Private_Dirty:", 0) == 0) return std::stol(line.substr(14));
  return 0;
}

double PtyProgram::end() {
  ended_ = true;
  // Under a wrapper the program is killed but the wrapper is reaped, so wait4 relies on the
  // wrapper ending after its child. Its usage figures are then not the program's own, and 0 is
  // returned instead.
  kill(pid_, SIGKILL);
  int status = 0;
  rusage ru{};
  wait4(child_, &status, 0, &ru);
  if (pid_ != child_) return 0;
  auto us = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e6 + t.tv_usec; };
  return us(ru.ru_utime) + us(ru.ru_stime);
}

}  // namespace bench
