// xelo1_bench [--quick] [--trace] [XELO1]: the real designer in a pseudo-terminal of
// 80 x 25 (TERM=xterm-256color), fed scripted key runs one key at a time.
// Per run: bytes to the first full screen, bytes per key, CPU time per key,
// time from a key to the end of its answer, peak memory; and whether the
// screen a terminal emulator shows after the run is the grid the designer
// holds. Exit status 1 when a screen differs or a run fails.
//
// A key's answer has ended when the designer, having run since the key was
// written and read all of it, waits again for input without a time limit:
// /proc/PID/syscall shows it in poll with an infinite timeout. The last key
// of a save ends when the designer hands back to the menu program (a
// stand-in beside it that only waits); its screen is checked before that
// key, since handing back gives the terminal back.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/full_image.h"
#include "core/handover.h"
#include "imagefile/imagefile.h"
#include "qf/qf_model.h"
#include "terminal/writer.h"
#include "tests/support/vterm_screen.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kTerm = "xterm-256color";

struct Figures {
  std::string name;
  size_t keys = 0;
  size_t first_screen = 0;
  size_t key_bytes = 0;
  std::vector<double> cpu_us, latency_us;
  size_t last_key_bytes = 0;
  long peak_kb = 0;
  std::string screen;  // differences, empty when the screens agree
};

// --trace: what each key made the designer write, control bytes readable.
void trace(const std::string& bytes) {
  std::string out;
  for (unsigned char b : bytes)
    out += b == 27  ? std::string("\\E")
           : b < 32 ? "^" + std::string(1, static_cast<char>(b + 64))
                    : std::string(1, static_cast<char>(b));
  fprintf(stderr, "%s\n", out.c_str());
}

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Time on a CPU in nanoseconds, and how many times it was put on one.
void sched_stat(pid_t pid, unsigned long long& run_ns, unsigned long long& slices) {
  std::istringstream in(read_text("/proc/" + std::to_string(pid) + "/schedstat"));
  unsigned long long wait = 0;
  in >> run_ns >> wait >> slices;
}

// In poll(..., -1) or ppoll(..., NULL, ...): waiting without a time limit.
bool waits_for_a_key(pid_t pid) {
  std::istringstream in(read_text("/proc/" + std::to_string(pid) + "/syscall"));
  long nr = -1;
  std::string fds, nfds, timeout;
  in >> nr >> fds >> nfds >> timeout;
#ifdef SYS_poll
  if (nr == SYS_poll)
    return timeout.size() >= 8 && timeout.compare(timeout.size() - 8, 8, "ffffffff") == 0;
#endif
  return nr == SYS_ppoll && timeout == "0x0";
}

class Designer {
 public:
  Designer(const fs::path& xelo1, const fs::path& dir, const fs::path& block) : vt_(25, 80) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
      throw std::runtime_error("socketpair");
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, 0);
      dup2(slave_, 1);
      dup2(slave_, 2);
      dup2(sv[1], 3);
      setenv("TERM", kTerm, 1);
      setenv("LANG", "C.UTF-8", 1);
      unsetenv("LC_ALL");
      unsetenv("NO_COLOR");
      setenv("XELO1_SCREEN_DUMP", "3", 1);
      // A path in dir as its name, so that it hands back to the qf there.
      const std::string name = (dir / "xelo1").string();
      if (chdir(dir.c_str()) == 0)
        execl(xelo1.c_str(), name.c_str(), block.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(sv[1]);
    dump_ = sv[0];
    fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  ~Designer() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(master_);
    close(slave_);
    close(dump_);
  }

  // Reads what the designer wrote so far into the emulator.
  void pump() {
    char buf[4096];
    for (;;) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return;
      vt_.feed(std::string(buf, static_cast<size_t>(n)));
      bytes_ += static_cast<size_t>(n);
      if (trace_) trace(std::string(buf, static_cast<size_t>(n)));
    }
  }
  bool trace_ = false;

  // Until the designer waits for a key again, having run since `slices`.
  void wait_answer(unsigned long long slices) {
    const auto give_up = Clock::now() + std::chrono::seconds(10);
    for (;;) {
      pump();
      unsigned long long run = 0, now = 0;
      sched_stat(pid_, run, now);
      int pending = 0;
      ioctl(slave_, FIONREAD, &pending);
      if (now != slices && pending == 0 && waits_for_a_key(pid_)) {
        pump();
        return;
      }
      if (Clock::now() > give_up) throw std::runtime_error("the designer did not answer");
      sched_yield();
    }
  }

  void start() { wait_answer(0); }

  // Until the designer is no longer the program running in the process.
  void wait_hand_back() {
    const auto give_up = Clock::now() + std::chrono::seconds(10);
    const std::string comm = "/proc/" + std::to_string(pid_) + "/comm";
    while (read_text(comm) == "xelo1\n") {
      pump();
      if (Clock::now() > give_up) throw std::runtime_error("the designer did not hand back");
      sched_yield();
    }
    pump();
  }

  void key(const std::string& bytes, Figures& f, bool hands_back = false) {
    unsigned long long run0 = 0, slices = 0, run1 = 0, s1 = 0;
    sched_stat(pid_, run0, slices);
    const size_t before = bytes_;
    const auto t0 = Clock::now();
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error("key not written");
    if (hands_back)
      wait_hand_back();
    else
      wait_answer(slices);
    const auto t1 = Clock::now();
    sched_stat(pid_, run1, s1);
    f.latency_us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    f.cpu_us.push_back(static_cast<double>(run1 - run0) / 1000.0);
    f.key_bytes += bytes_ - before;
    f.last_key_bytes = bytes_ - before;
    ++f.keys;
  }

  long peak_kb() const {
    std::istringstream in(read_text("/proc/" + std::to_string(pid_) + "/status"));
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
  }

  // The grid the designer holds against what the emulator shows.
  std::string compare_screens() {
    if (write(dump_, "d", 1) != 1) return "no answer to the screen request\n";
    std::string d;
    char buf[8192];
    const size_t want = 25 * 80 * 2 + 3;
    while (d.size() < want) {
      pollfd p{dump_, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) return "no screen from the designer\n";
      const ssize_t n = read(dump_, buf, sizeof buf);
      if (n <= 0) return "no screen from the designer\n";
      d.append(buf, static_cast<size_t>(n));
    }
    pump();
    console::Screen& s = grid_;
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        const size_t at = static_cast<size_t>(((r - 1) * 80 + c - 1) * 2);
        s.put(r, c, static_cast<uint8_t>(d[at]), static_cast<uint8_t>(d[at + 1]));
      }
    s.set_cursor(static_cast<uint8_t>(d[want - 3]), static_cast<uint8_t>(d[want - 2]));
    s.show_cursor(d[want - 1] != 0);
    terminal::Caps caps;
    std::string why;
    if (!terminal::load_caps(kTerm, caps, why)) return why + "\n";
    terminal::Writer w(caps, terminal::Style{terminal::Colours::sixteen, 0x17, true});
    std::string ignored;
    w.update(s, ignored);  // the rows it shows where
    return vt_.differences(s, w);
  }

  size_t bytes() const { return bytes_; }
  // The grid of the last screen comparison.
  const console::Screen& grid() const { return grid_; }

 private:
  console::Screen grid_;
  int master_ = -1, slave_ = -1, dump_ = -1;
  pid_t pid_ = -1;
  size_t bytes_ = 0;
  testsupport::VtermScreen vt_;
};

fs::path write_block(const fs::path& dir, int mode) {
  qf::MenuValues v;
  v.image_name = "BENCH";
  v.image_mode = mode;
  core::Handover hb;
  qf::to_block(v, hb);
  const fs::path block = dir / "bench.blk";
  std::string why;
  if (!core::write_block_file(block, hb, why)) throw std::runtime_error(why);
  return block;
}

void write_full_image(const fs::path& dir) {
  const bench::FullImage im = bench::full_image();
  std::ofstream out(dir / "BENCH.IMG", std::ios::binary);
  for (const auto& rec : imagefile::image_records(im.lines, 10, im.table, im.table.field_count))
    out << rec << "\r\n";
}

struct Run {
  const char* name;
  int mode;  // 1 a new image, 3 the full image paged through the scratch file
  std::vector<std::string> keys;
  // Text the designer's screen shows at the end, so that a run that went
  // astray (a key the designer took otherwise) does not pass for one that
  // did its work.
  int row = 0, col = 0;
  std::string shows = "";
  bool hands_back = false;  // the last key saves and hands back to qf
};

void add(std::vector<std::string>& k, std::string_view key, int times) {
  for (int i = 0; i < times; ++i) k.emplace_back(key);
}

constexpr std::string_view kUp = "\x1b[A", kDown = "\x1b[B", kRight = "\x1b[C", kLeft = "\x1b[D";
constexpr std::string_view kF7 = "\x1b[18~", kF8 = "\x1b[19~";

std::vector<std::string> typing(int chars) {
  const std::string text = "the quick brown fox jumps over the lazy dog 0123456789 ";
  std::vector<std::string> k;
  for (int i = 0; i < chars; ++i) {
    k.push_back(std::string(1, text[static_cast<size_t>(i) % text.size()]));
    if (i % 60 == 59) k.push_back("\r");
  }
  add(k, kUp, 50);
  add(k, kDown, 50);
  return k;
}

std::vector<std::string> paging(int pages) {
  std::vector<std::string> k;
  add(k, "\x1b[6~", pages - 1);
  add(k, "\x1b[5~", pages - 1);
  return k;
}

std::vector<std::string> esc_menu(int times) {
  std::vector<std::string> k;
  for (int i = 0; i < times; ++i) {
    k.push_back("\x1b");  // answered once the lone-Esc wait has passed
    k.push_back("C");     // CONTINUE
  }
  return k;
}

// On page 4 of the full image (lines 61..80: a label, then a field in
// columns 36..49, free from column 50), a block of the fields of ten lines
// moved right to column 55 and, on the next trip, back to column 36. An
// odd number of moves ends with the fields at column 55.
std::vector<std::string> block_moves(int moves) {
  constexpr int kWidth = 14, kHeight = 10, kFrom = 36, kTo = 55;
  std::vector<std::string> k;
  add(k, "\x1b[6~", 3);
  add(k, kRight, kFrom - 1);
  for (int i = 0; i < moves; ++i) {
    k.emplace_back(kF7);
    add(k, kRight, kWidth - 1);
    add(k, kDown, kHeight - 1);
    k.emplace_back(kF8);
    add(k, kUp, kHeight - 1);
    // From the block's right edge to the other place's left edge.
    const int right_edge = (i % 2 ? kTo : kFrom) + kWidth - 1, to = i % 2 ? kFrom : kTo;
    add(k, to > right_edge ? kRight : kLeft, std::abs(to - right_edge));
    k.emplace_back(kF7);
  }
  return k;
}

// A new image with a field of each type, then Esc, SAVE, each field's
// name and the other prompts taken as offered, the report questions
// answered N (N to the listing on the screen skips the one of the listing
// to the printer) and the save question Y. At most four fields.
std::vector<std::string> save(size_t fields) {
  struct Field {
    const char* label;
    const char* fkey;
    int len;
    const char* name;
  };
  static const Field kFields[] = {{"Name: ", "\x1bOS", 8, "name"},
                                  {"Qty: ", "\x1bOQ", 4, "qty"},
                                  {"Count: ", "\x1bOR", 3, "count"},
                                  {"Born: ", "\x1b[15~", 10, "born"}};
  std::vector<std::string> k;
  auto type = [&](std::string_view text) {
    for (char ch : text) k.push_back(std::string(1, ch));
  };
  for (size_t i = 0; i < fields; ++i) {
    const Field& f = kFields[i];
    type(f.label);
    add(k, f.fkey, f.len);
    k.push_back("\r");
  }
  k.push_back("\x1b");
  k.push_back("S");
  for (size_t i = 0; i < fields; ++i) {
    type(kFields[i].name);
    add(k, "\r", 4);  // the name, the column, the requirement, the check
  }
  type("n\rn\r");
  type("y\r");
  return k;
}

// The stand-in for the menu program that the designer hands back to.
void write_menu_stand_in(const fs::path& dir) {
  const fs::path qf = dir / "qf";
  std::ofstream(qf) << "#!/bin/sh\nexec sleep 600\n";
  fs::permissions(qf, fs::perms::owner_all);
}

// Why the designer's last screen is not the one the run should end on.
std::string check_end(const Run& run, const console::Screen& s) {
  if (run.shows.empty() || s.row_text(run.row).compare(static_cast<size_t>(run.col - 1),
                                                       run.shows.size(), run.shows) == 0)
    return "";
  return "row " + std::to_string(run.row) + " is \"" + s.row_text(run.row) + "\", not \"" +
         run.shows + "\" from column " + std::to_string(run.col) + "\n";
}

// Why the image was not saved and handed back as saved.
std::string check_saved(const fs::path& dir, const fs::path& block) {
  core::Handover hb;
  std::string why;
  if (!core::read_block_file(block, hb, why)) return why + "\n";
  if (qf::outcome_of(hb) != qf::Outcome::Saved) return "the block does not say saved\n";
  if (read_text((dir / "BENCH.IMG").string()).rfind("*1\r\n", 0) != 0)
    return "no image file saved\n";
  return "";
}

Figures run_one(const fs::path& xelo1, const Run& run, bool tracing) {
  char tmpl[] = "/tmp/xelo1-bench-XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  Figures f;
  f.name = run.name;
  try {
    if (run.mode == 3) write_full_image(dir);
    write_menu_stand_in(dir);
    const fs::path block = write_block(dir, run.mode);
    Designer d(xelo1, dir, block);
    d.trace_ = tracing;
    d.start();
    f.first_screen = d.bytes();
    const size_t last = run.keys.size() - (run.hands_back ? 1 : 0);
    for (size_t i = 0; i < last; ++i) d.key(run.keys[i], f);
    f.peak_kb = d.peak_kb();
    f.screen = d.compare_screens();
    f.screen += check_end(run, d.grid());
    if (run.hands_back) {
      d.key(run.keys.back(), f, true);
      f.screen += check_saved(dir, block);
    }
  } catch (const std::exception& e) {
    f.screen = e.what();
  }
  fs::remove_all(dir);
  return f;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = false, tracing = false;
  fs::path xelo1 = fs::path(argv[0]).parent_path() / "xelo1";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0)
      quick = true;
    else if (std::strcmp(argv[i], "--trace") == 0)
      tracing = true;
    else
      xelo1 = argv[i];
  }
  xelo1 = fs::absolute(xelo1);
  const std::vector<Run> runs = {
      {.name = "typing", .mode = 1, .keys = typing(quick ? 120 : 2000)},
      {.name = "paging", .mode = 3, .keys = paging(quick ? 3 : 10)},
      {.name = "esc menu", .mode = 3, .keys = esc_menu(quick ? 1 : 10)},
      {.name = "block",
       .mode = 3,
       .keys = block_moves(quick ? 1 : 9),
       .row = 1,
       .col = 55,
       .shows = "%%%%%%%%%%%%%%"},
      {.name = "save",
       .mode = 1,
       .keys = save(quick ? 1 : 4),
       .row = 14,
       .col = 17,
       .shows = "WANT TO SAVE YOUR IMAGE(Y/N):",
       .hands_back = true},
  };
  printf("xelo1 in an 80 x 25 pseudo-terminal, TERM=%s\n\n", kTerm);
  printf("%-9s %5s %12s %9s %16s %18s %8s  %s\n", "run", "keys", "first screen", "bytes/key",
         "CPU/key us", "latency us", "peak MB", "screen");
  printf("%-9s %5s %12s %9s %16s %18s %8s\n", "", "", "bytes", "(mean)", "(median, mean)",
         "(median, p95)", "");
  int bad = 0;
  std::string notes;
  for (const Run& run : runs) {
    const Figures f = run_one(xelo1, run, tracing);
    double cpu_total = 0;
    for (double v : f.cpu_us) cpu_total += v;
    const double n = f.keys ? static_cast<double>(f.keys) : 1;
    printf("%-9s %5zu %12zu %9.1f %7.1f, %7.1f %8.0f, %8.0f %8.2f  %s\n", f.name.c_str(), f.keys,
           f.first_screen, static_cast<double>(f.key_bytes) / n, percentile(f.cpu_us, 0.5),
           cpu_total / n, percentile(f.latency_us, 0.5), percentile(f.latency_us, 0.95),
           static_cast<double>(f.peak_kb) * 1024.0 / 1e6, f.screen.empty() ? "same" : "DIFFERS");
    if (run.hands_back && !f.cpu_us.empty()) {
      char line[160];
      snprintf(line, sizeof line,
               "%s, its last key (the image written, the hand-back): %zu bytes, CPU %.0f us, "
               "%.0f us\n",
               f.name.c_str(), f.last_key_bytes, f.cpu_us.back(), f.latency_us.back());
      notes += line;
    }
    if (!f.screen.empty()) {
      ++bad;
      fprintf(stderr, "%s: %s", f.name.c_str(), f.screen.c_str());
    }
  }
  printf("\n%s", notes.c_str());
  return bad ? 1 : 0;
}
