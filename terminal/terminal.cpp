// The ncurses backend. Input does not go through curses: the bytes are read
// from standard input and decoded by KeyDecoder, so every terminal's
// sequences are handled alike and can be tested without a terminal.
#include "terminal/terminal.h"

// The console headers come before curses and terminfo, whose macros
// (timeout, cursor_visible) would rewrite their declarations.
// clang-format off
#include "console/cp437.h"
#include "console/keydecode.h"
#include "terminal/terminfo_keys.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <vector>
// clang-format on

#undef timeout
#undef cursor_visible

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
constexpr int kSignalCount = std::size(kEndSignals) + std::size(kFaultSignals) + 1;

// What a signal handler needs to put the terminal back. A handler can reach
// nothing but static storage, so this is the one piece of state outside the
// run context. Pre: changed only with the handled signals blocked.
struct Rescue {
  volatile sig_atomic_t active = 0;
  termios saved{};       // the terminal as it was before open()
  char reset[256] = {};  // attributes off, cursor on, bottom line, main screen
  size_t reset_len = 0;
  int winch_fd = -1;  // write end of the resize pipe
  int end_fd = -1;    // write end of the pipe of deferred end signals
  int signo[kSignalCount] = {};
  struct sigaction old[kSignalCount] = {};
  int count = 0;
};
Rescue rescue;

class CursesTerminal;
CursesTerminal* live = nullptr;  // "only one may exist at a time"
std::terminate_handler previous_terminate = nullptr;

// Async-signal-safe: write() and tcsetattr() only.
void rescue_terminal() {
  if (!rescue.active) return;
  rescue.active = 0;
  if (rescue.reset_len > 0) [[maybe_unused]]
    auto n = write(STDOUT_FILENO, rescue.reset, rescue.reset_len);
  tcsetattr(STDIN_FILENO, TCSANOW, &rescue.saved);
}

void put_back_action(int sig) {
  for (int i = 0; i < rescue.count; ++i)
    if (rescue.signo[i] == sig) sigaction(sig, &rescue.old[i], nullptr);
}

void on_end_signal(int sig, siginfo_t*, void*) {
  if (rescue.end_fd >= 0 && sig != SIGQUIT) {
    const int saved_errno = errno;
    const char b = static_cast<char>(sig);
    [[maybe_unused]] auto n = write(rescue.end_fd, &b, 1);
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

void on_winch(int) {
  const int saved_errno = errno;
  const char b = 1;
  if (rescue.winch_fd >= 0) [[maybe_unused]]
    auto n = write(rescue.winch_fd, &b, 1);
  errno = saved_errno;
}

sigset_t handled_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kEndSignals) sigaddset(&set, s);
  for (int s : kFaultSignals) sigaddset(&set, s);
  sigaddset(&set, SIGWINCH);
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

void append_cap(std::string& out, const char* cap) {
  const char* s = tigetstr(cap);
  if (s != nullptr && s != reinterpret_cast<const char*>(-1)) out += s;
}

// Pre: handled signals blocked.
void build_reset(int rows) {
  std::string s;
  append_cap(s, "sgr0");
  append_cap(s, "cnorm");
  if (const char* cup = tigetstr("cup"); cup && cup != reinterpret_cast<const char*>(-1))
    if (const char* at = tiparm(cup, rows - 1, 0)) s += at;
  s += "\r\n";
  append_cap(s, "rmcup");
  rescue.reset_len = s.size() < sizeof rescue.reset ? s.size() : 0;
  std::memcpy(rescue.reset, s.data(), rescue.reset_len);
}

// Pre: before newterm(), which puts in handlers of its own when it finds the
// defaults; these are the dispositions release() gives back.
void save_original_actions() {
  rescue.count = 0;
  auto save = [](int sig) {
    rescue.signo[rescue.count] = sig;
    sigaction(sig, nullptr, &rescue.old[rescue.count++]);
  };
  for (int s : kEndSignals) save(s);
  for (int s : kFaultSignals) save(s);
  save(SIGWINCH);
}

bool ignored(const struct sigaction& a) {
  return !(a.sa_flags & SA_SIGINFO) && a.sa_handler == SIG_IGN;
}

// Typed characters and cells beyond ASCII are code page 437 shown as UTF-8;
// a process started without any locale setting gets C.UTF-8, as every
// terminal named in the requirements speaks it.
bool choose_utf8() {
  const char* loc = std::setlocale(LC_CTYPE, "");
  if (loc && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return true;
  auto set = [](const char* v) { return v != nullptr && *v != '\0'; };
  if (set(getenv("LC_ALL")) || set(getenv("LC_CTYPE")) || set(getenv("LANG"))) return false;
  return std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
}

// Without UTF-8: the line-drawing set of the terminal for the box characters
// 179..218, in the letters of its alternate character set.
constexpr char kBoxAcs[] = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
static_assert(sizeof kBoxAcs == 218 - 179 + 2);

chtype narrow_glyph(uint8_t b) {
  if (b >= 32 && b < 127) return b;
  if (b >= 179 && b <= 218) return NCURSES_ACS(kBoxAcs[b - 179]);
  switch (b) {
    case 176:
      return ACS_BOARD;
    case 177:
    case 178:
      return ACS_CKBOARD;
    case 219:
    case 220:
    case 221:
    case 222:
    case 223:
      return ACS_BLOCK;
    case 248:
      return ACS_DEGREE;
    case 241:
      return ACS_PLMINUS;
    case 242:
      return ACS_GEQUAL;
    case 243:
      return ACS_LEQUAL;
    case 227:
      return ACS_PI;
    case 156:
      return ACS_STERLING;
    case 7:
    case 249:
    case 250:
    case 254:
      return ACS_BULLET;
    case 4:
      return ACS_DIAMOND;
    case 24:
      return ACS_UARROW;
    case 25:
      return ACS_DARROW;
    case 26:
      return ACS_RARROW;
    case 27:
      return ACS_LARROW;
    case 0:
      return ' ';
    default:
      return '?';
  }
}

// The PC's colour numbers in curses' order.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

class CursesTerminal final : public Terminal {
 public:
  explicit CursesTerminal(Screen& screen) : screen_(screen) {}
  ~CursesTerminal() override { release(); }

  bool start(std::string& why);
  void flush() override;
  PcKey read_key() override;
  void release() override;
  void defer_end_signals() override;

 private:
  enum class Colours { mono, eight, sixteen };
  void setup_modes();
  void setup_colours();
  bool install_signals(std::string& why);
  short pair_of(int fg, int bg) const;
  attr_t attrs_of(uint8_t attr, short& pair) const;
  void draw_span(int row, int lo, int hi);
  void draw_cursor();
  bool too_small() const { return LINES < kRows || COLS < kCols; }
  void show_too_small();
  void on_resize();
  void wait_for_input();
  [[noreturn]] void input_lost();

  Screen& screen_;
  SCREEN* sp_ = nullptr;
  KeyDecoder decoder_;
  std::deque<PcKey> keys_;
  Colours colours_ = Colours::mono;
  bool utf8_ = true;
  bool released_ = true;
  bool small_shown_ = false;
  int cursor_shown_ = -1;  // last curs_set value
  int bells_seen_ = 0;
  int winch_read_ = -1;
  int end_read_ = -1;  // read end of the deferred end signals' pipe
  int esc_wait_ms_ = kEscWaitMs;
};

bool CursesTerminal::start(std::string& why) {
  if (!isatty(STDIN_FILENO)) return why = "standard input is not a terminal", false;
  if (!isatty(STDOUT_FILENO)) return why = "standard output is not a terminal", false;
  const char* term = getenv("TERM");
  if (term == nullptr || *term == '\0') return why = "TERM is not set", false;
  if (tcgetattr(STDIN_FILENO, &rescue.saved) != 0)
    return why = std::string("cannot read the terminal settings: ") + std::strerror(errno), false;
  utf8_ = choose_utf8();
  decoder_ = KeyDecoder(utf8_);
  esc_wait_ms_ = esc_wait_ms();
  // Asked first, as a failed newterm() leaves memory behind.
  int err = 0;
  if (setupterm(term, STDOUT_FILENO, &err) != OK)
    return why = std::string("unknown terminal type \"") + term + "\"", false;
  del_curterm(cur_term);
  save_original_actions();
  sp_ = newterm(nullptr, stdout, stdin);
  if (sp_ == nullptr)
    return why = std::string("cannot set up the terminal \"") + term + "\"", false;
  set_term(sp_);
  released_ = false;
  decoder_.set_overrides(terminfo_key_overrides());
  setup_modes();
  setup_colours();
  if (!install_signals(why)) return false;
  bells_seen_ = screen_.bells();
  screen_.mark_all_dirty();
  return true;
}

void CursesTerminal::setup_modes() {
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);  // keys are decoded here, not by curses
  meta(stdscr, TRUE);
  typeahead(-1);
  scrollok(stdscr, FALSE);
  // Raw bytes in: no signals from keys (Ctrl-C and Ctrl-\ are ordinary keys),
  // no flow control (Ctrl-S, Ctrl-Q), CR kept as CR, all eight bits.
  termios t{};
  if (tcgetattr(STDIN_FILENO, &t) == 0) {
    t.c_iflag &= ~(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | BRKINT | PARMRK);
    t.c_lflag &= ~(ICANON | ECHO | ISIG | IEXTEN);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
  }
  def_prog_mode();  // so curses' own suspend and resume come back to this
}

void CursesTerminal::setup_colours() {
  colours_ = Colours::mono;
  if (!has_colors() || start_color() != OK) return;
  // Pair 0 is fixed by curses: make it light grey on black, the PC's 0x07.
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  if (COLORS >= 16 && COLOR_PAIRS >= 128)
    colours_ = Colours::sixteen;
  else if (COLORS >= 8 && COLOR_PAIRS >= 64)
    colours_ = Colours::eight;
  else
    return;
  const int fgs = colours_ == Colours::sixteen ? 16 : 8;
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < fgs; ++fg)
      if (short p = pair_of(fg, bg); p != 0)
        init_pair(p, static_cast<short>(kCursesColour[fg & 7] + (fg & 8)), kCursesColour[bg]);
}

bool CursesTerminal::install_signals(std::string& why) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    why = std::string("cannot make a pipe: ") + std::strerror(errno);
    release();
    return false;
  }
  winch_read_ = fds[0];
  SignalBlock block;
  rescue.winch_fd = fds[1];
  build_reset(LINES);
  for (int i = 0; i < rescue.count; ++i) {
    const int sig = rescue.signo[i];
    struct sigaction sa {};
    sa.sa_mask = handled_signals();
    if (sig == SIGWINCH) {
      sa.sa_handler = on_winch;
      sa.sa_flags = SA_RESTART;
    } else if (ignored(rescue.old[i])) {
      continue;  // a signal the caller chose to ignore stays ignored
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

void CursesTerminal::release() {
  if (released_) return;
  released_ = true;
  {
    SignalBlock block;
    rescue.active = 0;
    for (int i = 0; i < rescue.count; ++i) sigaction(rescue.signo[i], &rescue.old[i], nullptr);
    rescue.count = 0;
    if (rescue.winch_fd >= 0) close(rescue.winch_fd);
    rescue.winch_fd = -1;
    if (rescue.end_fd >= 0) close(rescue.end_fd);
    rescue.end_fd = -1;
  }
  if (winch_read_ >= 0) close(winch_read_);
  winch_read_ = -1;
  if (end_read_ >= 0) close(end_read_);
  end_read_ = -1;
  endwin();
  delscreen(sp_);
  sp_ = nullptr;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &rescue.saved);
  fflush(stdout);
  if (live == this) live = nullptr;
}

// (bg, fg) to a pair number with light grey on black (0x07) on pair 0.
short CursesTerminal::pair_of(int fg, int bg) const {
  const int fgs = colours_ == Colours::sixteen ? 16 : 8;
  return static_cast<short>((bg * fgs + fg) ^ 7);
}

attr_t CursesTerminal::attrs_of(uint8_t attr, short& pair) const {
  const int fg = attr & 15, bg = (attr >> 4) & 7;
  attr_t a = attr & 0x80 ? A_BLINK : A_NORMAL;
  switch (colours_) {
    case Colours::sixteen:
      pair = pair_of(fg, bg);
      return a;
    case Colours::eight:
      pair = pair_of(fg & 7, bg);
      return a | (fg & 8 ? A_BOLD : A_NORMAL);
    case Colours::mono:
      pair = 0;
      return a | (bg != 0 ? A_REVERSE : A_NORMAL) | (fg & 8 ? A_BOLD : A_NORMAL);
  }
  return a;
}

void CursesTerminal::draw_span(int row, int lo, int hi) {
  const int n = hi - lo + 1;
  if (utf8_) {
    cchar_t cells[kCols];
    for (int c = lo; c <= hi; ++c) {
      const Cell& cell = screen_.at(row, c);
      short pair = 0;
      const attr_t a = attrs_of(cell.attr, pair);
      const wchar_t text[2] = {static_cast<wchar_t>(cp437_to_unicode(cell.ch)), L'\0'};
      setcchar(&cells[c - lo], text, a, pair, nullptr);
    }
    mvadd_wchnstr(row - 1, lo - 1, cells, n);
  } else {
    chtype cells[kCols + 1];
    for (int c = lo; c <= hi; ++c) {
      const Cell& cell = screen_.at(row, c);
      short pair = 0;
      const attr_t a = attrs_of(cell.attr, pair);
      cells[c - lo] = narrow_glyph(cell.ch) | a | COLOR_PAIR(pair);
    }
    cells[n] = 0;
    mvaddchnstr(row - 1, lo - 1, cells, n);
  }
}

void CursesTerminal::draw_cursor() {
  const int want = screen_.cursor_visible() ? 1 : 0;
  if (want != cursor_shown_) {
    curs_set(want);
    cursor_shown_ = want;
  }
  move(screen_.cursor_row() - 1, screen_.cursor_col() - 1);
}

void CursesTerminal::show_too_small() {
  erase();
  curs_set(0);
  cursor_shown_ = 0;
  mvaddnstr(0, 0, "The screen needs 80 columns and 25 rows.", COLS);
  const std::string now = "This terminal has " + std::to_string(COLS) + " x " +
                          std::to_string(LINES) + ": please make it larger.";
  if (LINES > 1) mvaddnstr(1, 0, now.c_str(), COLS);
  refresh();
  small_shown_ = true;
}

void CursesTerminal::flush() {
  if (released_) return;
  if (too_small()) return show_too_small();
  if (small_shown_) {
    small_shown_ = false;
    erase();
    screen_.mark_all_dirty();
  }
  for (int r = 1; r <= kRows; ++r)
    if (int lo = 0, hi = 0; screen_.take_dirty(r, lo, hi)) draw_span(r, lo, hi);
  if (screen_.bells() != bells_seen_) {
    bells_seen_ = screen_.bells();
    beep();
  }
  draw_cursor();
  refresh();
}

void CursesTerminal::on_resize() {
  char drain[64];
  while (read(winch_read_, drain, sizeof drain) > 0) {
  }
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
    resizeterm(ws.ws_row, ws.ws_col);
  {
    SignalBlock block;
    build_reset(LINES);
  }
  clearok(curscr, TRUE);
  screen_.mark_all_dirty();
}

void CursesTerminal::defer_end_signals() {
  if (released_ || end_read_ >= 0) return;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;  // the signals end the process as before
  end_read_ = fds[0];
  SignalBlock block;
  rescue.end_fd = fds[1];
}

void CursesTerminal::input_lost() {
  // The terminal has gone (hung up, closed): end as a hang-up would.
  if (end_read_ >= 0) throw InputEnded{SIGHUP};
  release();
  signal(SIGHUP, SIG_DFL);
  raise(SIGHUP);
  std::_Exit(128 + SIGHUP);
}

void CursesTerminal::wait_for_input() {
  pollfd fds[3] = {{STDIN_FILENO, POLLIN, 0}, {winch_read_, POLLIN, 0}, {end_read_, POLLIN, 0}};
  const int n = poll(fds, 3, decoder_.pending() ? esc_wait_ms_ : -1);
  if (n < 0) {
    if (errno == EINTR || errno == EAGAIN) return;
    input_lost();
  }
  if (char sig = 0; (fds[2].revents & POLLIN) && read(end_read_, &sig, 1) == 1)
    throw InputEnded{sig};
  std::vector<PcKey> out;
  if (n == 0) decoder_.timeout(out);
  if (fds[1].revents & POLLIN) on_resize();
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

PcKey CursesTerminal::read_key() {
  for (;;) {
    while (!keys_.empty()) {
      const PcKey k = keys_.front();
      keys_.pop_front();
      if (!too_small()) return k;  // keys typed at the size message are not for the program
    }
    flush();
    wait_for_input();
  }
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
  auto t = std::make_unique<CursesTerminal>(screen);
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
