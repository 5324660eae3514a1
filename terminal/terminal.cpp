// The terminal backend. Output goes through Writer, which draws from the
// terminal database's capabilities; input is read raw from standard input
// and decoded by KeyDecoder, so every terminal's sequences are handled alike
// and both can be tested without a terminal.
#include "terminal/terminal.h"

// clang-format off
#include "console/keydecode.h"
#include "terminal/writer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <optional>
#include <utility>
#include <vector>
// clang-format on

namespace terminal {

using namespace console;
namespace {

constexpr int kEscWaitMs = 30;  // long enough for a sequence over ssh, short for a person

// The wait for the rest of an escape sequence: ESCDELAY in milliseconds, the
// terminal library's own convention, for links slower than usual.
int esc_wait_ms() {
  const char* v = getenv("ESCDELAY");
  if (v == nullptr || *v == '\0') return kEscWaitMs;
  char* end = nullptr;
  const long ms = strtol(v, &end, 10);
  if (*end != '\0' || ms < 10 || ms > 1000) return kEscWaitMs;
  return static_cast<int>(ms);
}

// Signals after which the terminal is put back before the process ends.
constexpr int kEndSignals[] = {SIGHUP, SIGINT, SIGTERM, SIGQUIT};
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Resize, stop and continue. SIGTTIN and SIGTTOU keep their default: they
// stop a run in the background, which must not touch the terminal.
constexpr int kJobSignals[] = {SIGWINCH, SIGTSTP, SIGCONT};
constexpr int kSignalCount =
    std::size(kEndSignals) + std::size(kFaultSignals) + std::size(kJobSignals);
// In the pipe of signals, a resize or a continue; an end signal is its number.
constexpr char kWakeByte = 0;

// What a signal handler needs to put the terminal back. A handler can reach
// nothing but static storage, so this is the one piece of state outside the
// run context. Pre: changed only with the handled signals blocked.
struct Rescue {
  volatile sig_atomic_t active = 0;
  termios saved{};       // the terminal as it was before open()
  char reset[256] = {};  // attributes off, cursor on, bottom line, main screen
  size_t reset_len = 0;
  // Write end of the one pipe of signals that the wait for a key watches:
  // kWakeByte for a resize or a continue, the number of a deferred end
  // signal.
  int signal_fd = -1;
  volatile sig_atomic_t defer_end = 0;  // end signals go into the pipe
  // A wake byte is in the pipe, unread: one is enough for any number of
  // resizes, so they never fill it against an end signal.
  volatile sig_atomic_t woken = 0;
  // Set on SIGCONT: the terminal was given to others meanwhile and must be
  // taken again and drawn anew.
  volatile sig_atomic_t continued = 0;
  int signo[kSignalCount] = {};
  struct sigaction old[kSignalCount] = {};
  int count = 0;
};
Rescue rescue;

class TtyTerminal;
TtyTerminal* live = nullptr;  // "only one may exist at a time"
std::terminate_handler previous_terminate = nullptr;

// Async-signal-safe: write() and tcsetattr() only.
void put_back_terminal() {
  if (rescue.reset_len > 0) [[maybe_unused]]
    auto n = write(STDOUT_FILENO, rescue.reset, rescue.reset_len);
  tcsetattr(STDIN_FILENO, TCSANOW, &rescue.saved);
}

void rescue_terminal() {
  if (!rescue.active) return;
  rescue.active = 0;
  put_back_terminal();
}

void put_back_action(int sig) {
  for (int i = 0; i < rescue.count; ++i)
    if (rescue.signo[i] == sig) sigaction(sig, &rescue.old[i], nullptr);
}

void on_end_signal(int sig, siginfo_t*, void*) {
  if (rescue.defer_end && rescue.signal_fd >= 0 && sig != SIGQUIT) {
    const int saved_errno = errno;
    const char b = static_cast<char>(sig);
    [[maybe_unused]] auto n = write(rescue.signal_fd, &b, 1);
    errno = saved_errno;
    return;  // the wait for a key ends with it
  }
  rescue_terminal();
  put_back_action(sig);
  raise(sig);  // delivered with the old disposition once this handler returns
}

void on_fault_signal(int sig, siginfo_t* info, void*) {
  rescue_terminal();
  put_back_action(sig);
  // A real fault recurs when the instruction is retried, now reaching the
  // old handler (a sanitizer's, say) with its own details; a sent one is
  // sent again.
  if (info == nullptr || info->si_code <= 0) raise(sig);
}

// Ends the wait for a key. Pre: errno saved by the caller.
void wake() {
  if (rescue.signal_fd < 0 || rescue.woken) return;
  rescue.woken = 1;
  [[maybe_unused]] auto n = write(rescue.signal_fd, &kWakeByte, 1);
}

void on_winch(int) {
  const int saved_errno = errno;
  wake();
  errno = saved_errno;
}

// Stops with the default action, so the shell sees a stop by SIGTSTP;
// returns once continued (or at once, in an orphaned process group, where
// the kernel drops the stop).
void stop_here() {
  struct sigaction dfl {};
  struct sigaction ours {};
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &dfl, &ours);
  sigset_t set, old;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, &old);
  raise(SIGTSTP);
  sigprocmask(SIG_SETMASK, &old, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
}

// The terminal is put back as on exit before the stop, so the shell gets
// it sane whatever the program was doing; taken again on the way out of
// the next flush or wait for a key. Async-signal-safe calls only.
void on_stop(int) {
  const int saved_errno = errno;
  // From the background the terminal is not ours to set.
  if (rescue.active && tcgetpgrp(STDIN_FILENO) == getpgrp()) put_back_terminal();
  stop_here();
  rescue.continued = 1;
  wake();
  errno = saved_errno;
}

// Also after a stop this process did not see coming (SIGSTOP, SIGTTIN,
// SIGTTOU): the shell has set the terminal its own way meanwhile.
void on_continue(int) {
  const int saved_errno = errno;
  rescue.continued = 1;
  wake();
  errno = saved_errno;
}

sigset_t handled_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kEndSignals) sigaddset(&set, s);
  for (int s : kFaultSignals) sigaddset(&set, s);
  for (int s : kJobSignals) sigaddset(&set, s);
  return set;
}

// Blocks the handled signals for the lifetime of the object.
class SignalBlock {
 public:
  SignalBlock() {
    sigset_t set = handled_signals();
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalBlock() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

// Pre: handled signals blocked.
void build_reset(const Caps& caps, int rows) {
  const std::string s =
      caps.sgr0 + caps.cnorm + expand(caps.cup, rows - 1, 0) + "\r\n" + caps.rmcup;
  rescue.reset_len = s.size() < sizeof rescue.reset ? s.size() : 0;
  std::memcpy(rescue.reset, s.data(), rescue.reset_len);
}

// The dispositions release() gives back.
void save_original_actions() {
  rescue.count = 0;
  auto save = [](int sig) {
    rescue.signo[rescue.count] = sig;
    sigaction(sig, nullptr, &rescue.old[rescue.count++]);
  };
  for (int s : kEndSignals) save(s);
  for (int s : kFaultSignals) save(s);
  for (int s : kJobSignals) save(s);
}

bool ignored(const struct sigaction& a) {
  return !(a.sa_flags & SA_SIGINFO) && a.sa_handler == SIG_IGN;
}

// Typed characters and cells beyond ASCII are code page 437 shown as UTF-8
// when the locale's name says UTF-8, or no locale is set at all, as xterm,
// tmux, the Linux console and GNOME Terminal all speak it. Told by the name
// alone: the C library's locale tables are not needed for this.
bool choose_utf8() {
  const char* name = nullptr;
  for (const char* v : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* s = getenv(v); name == nullptr && s != nullptr && *s != '\0') name = s;
  if (name == nullptr) return true;
  std::string n;
  for (const char* p = name; *p; ++p)
    if (*p != '-') n.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*p))));
  return n.find(".utf8") != std::string::npos;
}

class TtyTerminal final : public Terminal {
 public:
  explicit TtyTerminal(Screen& screen) : screen_(screen) {}
  ~TtyTerminal() override { release(); }

  bool start(std::string& why);
  void flush() override;
  PcKey read_key() override;
  std::optional<PcKey> typed_key() override;
  void release() override;
  void set_normal(uint8_t attr) override;
  void defer_end_signals() override;
  int pending_end_signal() override;
  void tell_untypeable() override {
    untypeable_ = true;
    decoder_.tell_untypeable(true);
  }

 private:
  void setup_modes();
  bool install_signals(std::string& why);
  bool too_small() const { return !writer_->fits(); }
  void show_too_small();
  void read_size();
  void take_signals();
  void on_wake();
  void on_resize();
  void take_again();
  void send(const std::string& bytes, bool drawing = false);
  void open_dump();
  void answer_dump();
  void wait_for_input(int idle_ms);
  [[noreturn]] void input_lost();

  Screen& screen_;
  Caps caps_;
  std::optional<Writer> writer_;
  std::string out_;
  KeyDecoder decoder_;
  bool untypeable_ = false;  // the decoder hands on what the code page lacks
  std::deque<PcKey> keys_;
  bool utf8_ = true;
  bool released_ = true;
  bool small_shown_ = false;
  int rows_ = kRows, cols_ = kCols;
  int signal_read_ = -1;  // read end of the pipe of signals
  bool woke_ = false;     // a wake byte taken from it, not yet acted on
  int ended_ = 0;         // the first deferred end signal taken from it
  int dump_fd_ = -1;
  int esc_wait_ms_ = kEscWaitMs;
};

bool TtyTerminal::start(std::string& why) {
  if (!isatty(STDIN_FILENO)) return why = "standard input is not a terminal", false;
  if (!isatty(STDOUT_FILENO)) return why = "standard output is not a terminal", false;
  const char* term = getenv("TERM");
  if (term == nullptr || *term == '\0') return why = "TERM is not set", false;
  // Asked before anything is drawn: a terminal that cannot place the cursor
  // gets nothing.
  if (!load_caps(term, caps_, why)) return false;
  if (tcgetattr(STDIN_FILENO, &rescue.saved) != 0)
    return why = std::string("cannot read the terminal settings: ") + std::strerror(errno), false;
  utf8_ = choose_utf8();
  decoder_ = KeyDecoder(utf8_);
  decoder_.tell_untypeable(untypeable_);
  esc_wait_ms_ = esc_wait_ms();
  writer_.emplace(caps_, Style{colours_for(caps_, getenv("NO_COLOR")), 0x07, utf8_});
  read_size();
  save_original_actions();
  released_ = false;
  decoder_.set_overrides(caps_.key_overrides);
  setup_modes();
  if (!install_signals(why)) return false;
  open_dump();
  send(caps_.smcup);
  screen_.mark_all_dirty();
  return true;
}

void TtyTerminal::setup_modes() {
  // Raw bytes in: no signals from keys (Ctrl-C, Ctrl-\ and Ctrl-Z are
  // ordinary keys), no flow control (Ctrl-S, Ctrl-Q), CR kept as CR, all
  // eight bits; bytes out as written, so a line feed only moves down.
  termios t = rescue.saved;
  t.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | BRKINT | PARMRK);
  t.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
  t.c_oflag &= ~OPOST;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &t);
}

bool TtyTerminal::install_signals(std::string& why) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    why = std::string("cannot make a pipe: ") + std::strerror(errno);
    release();
    return false;
  }
  signal_read_ = fds[0];
  SignalBlock block;
  rescue.signal_fd = fds[1];
  rescue.defer_end = 0;
  rescue.woken = 0;
  rescue.continued = 0;
  build_reset(caps_, rows_);
  for (int i = 0; i < rescue.count; ++i) {
    const int sig = rescue.signo[i];
    struct sigaction sa {};
    sa.sa_mask = handled_signals();
    // Stops, continues and resizes restart the calls they interrupt, so a
    // stop in the middle of a save fails none of them.
    sa.sa_flags = SA_RESTART;
    if (sig == SIGWINCH) {
      sa.sa_handler = on_winch;
    } else if (ignored(rescue.old[i])) {
      continue;  // a signal the caller chose to ignore stays ignored
    } else if (sig == SIGTSTP || sig == SIGCONT) {
      sa.sa_handler = sig == SIGTSTP ? on_stop : on_continue;
    } else {
      bool fault = false;
      for (int f : kFaultSignals) fault |= f == sig;
      sa.sa_sigaction = fault ? on_fault_signal : on_end_signal;
      sa.sa_flags = SA_SIGINFO;
    }
    sigaction(sig, &sa, nullptr);
  }
  rescue.active = 1;
  return true;
}

void TtyTerminal::release() {
  if (released_) return;
  released_ = true;
  {
    SignalBlock block;
    rescue.active = 0;
    for (int i = 0; i < rescue.count; ++i) sigaction(rescue.signo[i], &rescue.old[i], nullptr);
    rescue.count = 0;
    rescue.defer_end = 0;
    if (rescue.signal_fd >= 0) close(rescue.signal_fd);
    rescue.signal_fd = -1;
  }
  if (signal_read_ >= 0) close(signal_read_);
  signal_read_ = -1;
  if (dump_fd_ >= 0) close(dump_fd_);
  dump_fd_ = -1;
  send(std::string(rescue.reset, rescue.reset_len));
  tcsetattr(STDIN_FILENO, TCSADRAIN, &rescue.saved);
  if (live == this) live = nullptr;
}

void TtyTerminal::set_normal(uint8_t attr) {
  writer_->set_normal(attr);
  screen_.mark_all_dirty();
}

// drawing: an update, whose rest is dropped once a stop has come between
// its writes; the whole screen is drawn again after it.
void TtyTerminal::send(const std::string& bytes, bool drawing) {
  size_t done = 0;
  while (done < bytes.size() && !(drawing && rescue.continued)) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{STDOUT_FILENO, POLLOUT, 0};
      poll(&p, 1, 100);
    } else if (n < 0 && errno != EINTR) {
      return;  // the terminal has gone; reading will notice
    }
  }
}

void TtyTerminal::show_too_small() {
  out_.clear();
  writer_->message("The screen needs 80 columns and 24 rows.",
                   "This terminal has " + std::to_string(cols_) + " x " + std::to_string(rows_) +
                       ": please make it larger.",
                   out_);
  send(out_);
  small_shown_ = true;
}

void TtyTerminal::flush() {
  if (released_) return;
  if (rescue.continued) take_again();
  if (too_small()) {
    if (!small_shown_) show_too_small();
    return;
  }
  if (small_shown_) {
    small_shown_ = false;
    screen_.mark_all_dirty();
  }
  out_.clear();
  writer_->update(screen_, out_);
  send(out_, true);
}

void TtyTerminal::read_size() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    rows_ = ws.ws_row;
    cols_ = ws.ws_col;
  }
  writer_->resize(rows_, cols_);
}

// Empties the pipe of signals into woke_ and ended_. The flag is cleared
// only once the pipe is empty: a resize that came meanwhile and wrote
// nothing is seen by the wake already taken, which is acted on after it.
void TtyTerminal::take_signals() {
  if (signal_read_ < 0) return;
  char bytes[64];
  ssize_t n = 0;
  while ((n = read(signal_read_, bytes, sizeof bytes)) > 0)
    for (ssize_t i = 0; i < n; ++i) {
      if (bytes[i] == kWakeByte)
        woke_ = true;
      else if (ended_ == 0)
        ended_ = static_cast<unsigned char>(bytes[i]);
    }
  rescue.woken = 0;
}

void TtyTerminal::on_wake() {
  woke_ = false;
  if (!rescue.continued) on_resize();  // else the next flush takes the terminal again
}

void TtyTerminal::on_resize() {
  read_size();
  {
    SignalBlock block;
    build_reset(caps_, rows_);
  }
  small_shown_ = false;
  screen_.mark_all_dirty();
}

// XELO1_SCREEN_DUMP=FD: a socket on which each byte read is answered by the
// grid this program holds, for a benchmark or test that compares it with
// what a terminal emulator shows.
void TtyTerminal::open_dump() {
  const char* v = getenv("XELO1_SCREEN_DUMP");
  if (v == nullptr || *v < '0' || *v > '9') return;
  char* end = nullptr;
  const long fd = strtol(v, &end, 10);
  // Only a socket: the variable outlives the descriptor across an exec, and
  // its number may name another file by then.
  int type = 0;
  socklen_t len = sizeof type;
  if (*end != '\0' || fd <= STDERR_FILENO || fd > 1024 ||
      getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_TYPE, &type, &len) != 0 ||
      fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC) != 0)
    return;
  dump_fd_ = static_cast<int>(fd);
}

// The grid as 25 x 80 pairs of character and attribute bytes, then the
// cursor's row, column and whether it is shown.
void TtyTerminal::answer_dump() {
  char req[16];
  if (read(dump_fd_, req, sizeof req) <= 0) {
    close(dump_fd_);
    dump_fd_ = -1;
    return;
  }
  std::string d;
  for (int r = 1; r <= kRows; ++r)
    for (int c = 1; c <= kCols; ++c) {
      d.push_back(static_cast<char>(screen_.at(r, c).ch));
      d.push_back(static_cast<char>(screen_.at(r, c).attr));
    }
  d.push_back(static_cast<char>(screen_.cursor_row()));
  d.push_back(static_cast<char>(screen_.cursor_col()));
  d.push_back(screen_.cursor_visible() ? 1 : 0);
  [[maybe_unused]] auto n = write(dump_fd_, d.data(), d.size());
}

// After a stop: raw modes again, the keys typed meanwhile (meant for the
// shell) thrown away, and everything drawn anew, as the terminal shows
// whatever others left on it, at whatever size it has now.
void TtyTerminal::take_again() {
  {
    SignalBlock block;
    rescue.continued = 0;
    setup_modes();
    tcflush(STDIN_FILENO, TCIFLUSH);
  }
  // The stop's and the continue's wake bytes are answered by the redraw
  // below, which reads the size as it is now; an end signal taken with
  // them is kept.
  take_signals();
  woke_ = false;
  send(caps_.smcup);
  on_resize();  // the writer forgets what the terminal shows
}

void TtyTerminal::defer_end_signals() {
  if (released_) return;
  SignalBlock block;
  rescue.defer_end = 1;
}

int TtyTerminal::pending_end_signal() {
  take_signals();  // non-blocking
  return std::exchange(ended_, 0);
}

void TtyTerminal::input_lost() {
  // The terminal has gone (hung up, closed): end as a hang-up would.
  if (rescue.defer_end) throw InputEnded{SIGHUP};
  release();
  signal(SIGHUP, SIG_DFL);
  raise(SIGHUP);
  std::_Exit(128 + SIGHUP);
}

// One poll for a key, idle_ms at most (-1: until one comes) unless a
// sequence begun needs its rest: the terminal and the pipe of signals, and
// the screen dump's socket only where one was given.
void TtyTerminal::wait_for_input(int idle_ms) {
  pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0}, {signal_read_, POLLIN, 0}, {dump_fd_, POLLIN, 0}};
  // Signals taken from the pipe outside a wait are acted on before the next.
  const bool taken = woke_ || ended_ != 0;
  const int n =
      taken ? 0 : poll(fds, dump_fd_ >= 0 ? 3 : 2, decoder_.pending() ? esc_wait_ms_ : idle_ms);
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN) return;
    input_lost();
  }
  if (fds[1].revents & POLLIN) take_signals();
  if (ended_ != 0) throw InputEnded{std::exchange(ended_, 0)};
  if (woke_) on_wake();
  if (rescue.continued || taken) return;  // what was typed while stopped is not read
  std::vector<PcKey> out;
  if (n == 0 && decoder_.pending()) decoder_.timeout(out);
  if (fds[2].revents & (POLLIN | POLLHUP)) answer_dump();
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    unsigned char buf[256];
    const ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
    if (got > 0) {
      for (ssize_t i = 0; i < got; ++i) decoder_.feed(buf[i], out);
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      input_lost();
    }
  }
  keys_.insert(keys_.end(), out.begin(), out.end());
}

PcKey TtyTerminal::read_key() {
  for (;;) {
    while (!keys_.empty()) {
      const PcKey k = keys_.front();
      keys_.pop_front();
      if (!too_small()) return k;  // keys typed at the size message are not for the program
    }
    flush();
    wait_for_input(-1);
  }
}

std::optional<PcKey> TtyTerminal::typed_key() {
  if (keys_.empty()) {
    flush();
    wait_for_input(0);
  }
  while (!keys_.empty()) {
    const PcKey k = keys_.front();
    keys_.pop_front();
    if (!too_small()) return k;
  }
  return std::nullopt;
}

void release_live() {
  if (live != nullptr) live->release();
}

void on_terminate() {
  release_live();
  if (previous_terminate != nullptr) previous_terminate();
  std::abort();
}

}  // namespace

std::unique_ptr<Terminal> Terminal::open(Screen& screen, std::string& why) {
  if (live != nullptr) {
    why = "the terminal is already in use";
    return nullptr;
  }
  auto t = std::make_unique<TtyTerminal>(screen);
  if (!t->start(why)) return nullptr;
  live = t.get();
  static const bool hooks = [] {
    std::atexit(release_live);
    previous_terminate = std::set_terminate(on_terminate);
    return true;
  }();
  (void)hooks;
  return t;
}

Terminal::~Terminal() = default;

bool standard_streams_are_terminal() {
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
}

void end_by_signal(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  std::_Exit(128 + sig);
}

}  // namespace terminal
