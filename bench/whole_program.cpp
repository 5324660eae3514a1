// xelo1_bench [--quick] [--trace] [--screens] [--only RUN] [--rounds N] [--drop OFFSET]
//             [XELO1]
//
// The real designer in a pseudo-terminal of 80 x 25 (TERM=xterm-256color),
// fed scripted key runs one key at a time (bench/pty_program.h tells when
// an answer has ended).
//
// Each run twice. Once measured: bytes to the first full screen, bytes per
// key, CPU time per key (from key to answer, and over the whole run by the
// process's own accounting), time from a key to the end of its answer,
// peak memory. Once checked: after the first screen and after every key the
// grid the designer holds (it answers on XELO1_SCREEN_DUMP) is compared
// with the screen a terminal emulator made of the bytes; the checking is
// kept out of the measured run.
//
// Then the typing script side by side with a floor stand-in (bench/
// floor_stand_in.c: a poll, a read and a write of 19 bytes per key) and
// with nano where it is installed: CPU per key as a ratio to the floor's,
// private memory beside nano's. Then, under strace where it is installed,
// the system calls of the start on a ten-page image, of a page change, of
// the ESC menu, and the write calls of a full save.
//
// --drop OFFSET: the emulator is not given the byte at that offset of each
// run's output, and only the checked runs are made; the check must then
// find a difference. --only RUN: that run alone (a run's name, "side by
// side" or "calls"). --rounds N: of the side by side runs (3, 1 with
// --quick), the median taken. --screens: the designer's rows after each
// checked key.
// Exit status 1 when a screen differs or a run fails.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
#include "bench/pty_program.h"
#include "bench/syscall_trace.h"
#include "core/handover.h"
#include "imagefile/imagefile.h"
#include "qf/qf_model.h"
#include "terminal/writer.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;
using bench::KeyFigures;
using bench::Launch;
using bench::PtyProgram;

namespace {

constexpr const char* kTerm = "xterm-256color";

struct Options {
  bool quick = false, trace = false, screens = false;
  int rounds = 0;  // of the side by side runs; 0: as quick or not says
  std::string only;
  long drop = -1;
  fs::path xelo1, floor, strace, nano;
  bool wants(const std::string& name) const { return only.empty() || only == name; }
};

// ---------------------------------------------------------------- key runs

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

void type(std::vector<std::string>& k, std::string_view text) {
  for (char ch : text) k.emplace_back(1, ch);
}

constexpr std::string_view kUp = "\x1b[A", kDown = "\x1b[B", kRight = "\x1b[C", kLeft = "\x1b[D";
constexpr std::string_view kF7 = "\x1b[18~", kF8 = "\x1b[19~";
constexpr std::string_view kPgDn = "\x1b[6~", kPgUp = "\x1b[5~";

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
  add(k, kPgDn, pages - 1);
  add(k, kPgUp, pages - 1);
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
  add(k, kPgDn, 3);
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
  for (size_t i = 0; i < fields; ++i) {
    const Field& f = kFields[i];
    type(k, f.label);
    add(k, f.fkey, f.len);
    k.push_back("\r");
  }
  k.push_back("\x1b");
  k.push_back("S");
  for (size_t i = 0; i < fields; ++i) {
    type(k, kFields[i].name);
    add(k, "\r", 4);  // the name, the column, the requirement, the check
  }
  type(k, "n\rn\r");
  type(k, "y\r");
  return k;
}

// The full image's fields are all defined: SAVE goes from the scan to the
// report questions.
std::vector<std::string> full_save() {
  std::vector<std::string> k = {"\x1b", "S"};
  type(k, "n\rn\ry\r");
  return k;
}

// ---------------------------------------------------------------- a run's place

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

// The stand-in for the menu program that the designer hands back to.
void write_menu_stand_in(const fs::path& dir) {
  const fs::path qf = dir / "qf";
  std::ofstream(qf) << "#!/bin/sh\nexec sleep 600\n";
  fs::permissions(qf, fs::perms::owner_all);
}

// A private directory for one run, removed with it.
struct Place : test_support::TempDir {
  Place() : TempDir("xelo1-bench", "/tmp") {}
  const fs::path& dir() const { return path(); }
};

// The designer in `dir`, started on a block file for the image mode.
Launch designer(const Options& o, const fs::path& dir, int mode, bool dump) {
  if (mode == 3) write_full_image(dir);
  write_menu_stand_in(dir);
  const fs::path block = write_block(dir, mode);
  // Started by a name in dir, it hands back to the qf there.
  fs::create_symlink(o.xelo1, dir / "xelo1");
  Launch l;
  l.argv = {(dir / "xelo1").string(), block.string()};
  l.dir = dir;
  l.term = kTerm;
  l.dump = dump;
  return l;
}

// ---------------------------------------------------------------- the screen check

// The grid the designer holds against what the emulator shows.
class ScreenCheck {
 public:
  ScreenCheck() { caps_ok_ = terminal::load_caps(kTerm, caps_, why_); }

  // The differences, empty when the screens agree.
  std::string compare(PtyProgram& p) {
    if (!caps_ok_) return why_ + "\n";
    if (!fetch(p)) return "no screen from the designer\n";
    p.pump();
    terminal::Writer w(caps_, terminal::Style{terminal::Colours::sixteen, 0x17, true});
    std::string ignored;
    w.update(grid_, ignored);  // the rows it shows where
    return p.emulator().differences(grid_, w);
  }
  const console::Screen& grid() const { return grid_; }

 private:
  bool fetch(PtyProgram& p) {
    if (write(p.dump_fd(), "d", 1) != 1) return false;
    constexpr size_t kWant = 25 * 80 * 2 + 3;
    std::string d;
    char buf[8192];
    while (d.size() < kWant) {
      pollfd ready{p.dump_fd(), POLLIN, 0};
      if (poll(&ready, 1, 5000) <= 0) return false;
      const ssize_t n = read(p.dump_fd(), buf, sizeof buf);
      if (n <= 0) return false;
      d.append(buf, static_cast<size_t>(n));
    }
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        const size_t at = static_cast<size_t>(((r - 1) * 80 + c - 1) * 2);
        grid_.put(r, c, static_cast<uint8_t>(d[at]), static_cast<uint8_t>(d[at + 1]));
      }
    grid_.set_cursor(static_cast<uint8_t>(d[kWant - 3]), static_cast<uint8_t>(d[kWant - 2]));
    grid_.show_cursor(d[kWant - 1] != 0);
    return true;
  }

  terminal::Caps caps_;
  bool caps_ok_ = false;
  std::string why_;
  console::Screen grid_;
};

// Why the designer's last screen is not the one the run should end on.
std::string check_end(const Run& run, const console::Screen& s) {
  if (run.shows.empty() || s.row_text(run.row).compare(static_cast<size_t>(run.col - 1),
                                                       run.shows.size(), run.shows) == 0)
    return "";
  return "row " + std::to_string(run.row) + " is \"" + s.row_text(run.row) + "\", not \"" +
         run.shows + "\" from column " + std::to_string(run.col) + "\n";
}

ino_t inode(const fs::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Why the image was not saved and handed back as saved: the block says
// saved, and an image file of the run's pages stands in place of the one
// there was, if any.
std::string check_saved(const fs::path& dir, int mode, ino_t before) {
  core::Handover hb;
  std::string why;
  if (!core::read_block_file(dir / "bench.blk", hb, why)) return why + "\n";
  if (qf::outcome_of(hb) != qf::Outcome::Saved) return "the block does not say saved\n";
  const fs::path image = dir / "BENCH.IMG";
  const std::string first = mode == 3 ? "*10\r\n" : "*1\r\n";
  if (test_support::read_file(image).rfind(first, 0) != 0 || inode(image) == before)
    return "no image file saved\n";
  return "";
}

void show_rows(const Run& run, size_t key, const console::Screen& s) {
  fprintf(stderr, "-- %s, after key %zu\n", run.name, key);
  for (int r = 1; r <= 25; ++r) fprintf(stderr, "%2d|%s|\n", r, s.row_text(r).c_str());
}

struct Checked {
  std::string problem;       // empty when every screen agreed and the run did its work
  size_t differs_after = 0;  // the key after which the screens first differed (0: the start)
  bool differs = false;
  long dropped_in = -1;  // the key whose answer held the dropped byte
  size_t bytes = 0;
};

// The run with the screens compared after the start and after every key.
Checked check(const Options& o, const Run& run) {
  Checked out;
  Place place;
  ScreenCheck screens;
  try {
    PtyProgram p(designer(o, place.dir(), run.mode, true), true);
    const ino_t image = inode(place.dir() / "BENCH.IMG");
    p.trace = o.trace;
    if (o.drop >= 0) p.drop_byte(static_cast<size_t>(o.drop));
    p.start();
    const size_t last = run.keys.size() - (run.hands_back ? 1 : 0);
    for (size_t i = 0; i <= last && !out.differs; ++i) {
      if (i > 0) p.key(run.keys[i - 1]);
      if (const std::string d = screens.compare(p); !d.empty()) {
        out.problem = "after key " + std::to_string(i) + ": " + d;
        out.differs = true;
        out.differs_after = i;
      }
      if (o.screens) show_rows(run, i, screens.grid());
    }
    if (!out.differs) out.problem = check_end(run, screens.grid());
    if (!out.differs && run.hands_back) {
      p.key(run.keys.back(), true);
      out.problem += check_saved(place.dir(), run.mode, image);
    }
    out.dropped_in = p.dropped_in_key();
    out.bytes = p.bytes();
  } catch (const std::exception& e) {
    out.problem = std::string(e.what()) + "\n";
  }
  return out;
}

// ---------------------------------------------------------------- the measured run

struct Measured {
  std::string problem;
  size_t keys = 0, first_screen = 0, key_bytes = 0;
  std::vector<double> cpu_us, latency_us;
  KeyFigures last;
  double start_cpu_us = 0, whole_cpu_us = 0;  // to the first screen; the whole run
  long peak_kb = 0, private_kb = 0;
  double whole_per_key() const {
    return keys ? (whole_cpu_us - start_cpu_us) / static_cast<double>(keys) : 0;
  }
};

// A program through a key script, no screen checked.
Measured measure(const Launch& launch, const std::vector<std::string>& keys, bool hands_back,
                 bool tracing) {
  Measured m;
  try {
    PtyProgram p(launch, false);
    p.trace = tracing;
    p.start();
    m.first_screen = p.bytes();
    m.start_cpu_us = p.cpu_us();
    for (size_t i = 0; i < keys.size(); ++i) {
      const bool last = i + 1 == keys.size();
      // Handing back puts another program in the process.
      if (last) {
        m.peak_kb = p.peak_kb();
        m.private_kb = p.private_dirty_kb();
      }
      m.last = p.key(keys[i], hands_back && last);
      m.cpu_us.push_back(m.last.cpu_us);
      m.latency_us.push_back(m.last.latency_us);
      m.key_bytes += m.last.bytes;
    }
    m.keys = keys.size();
    if (!hands_back) {
      m.peak_kb = p.peak_kb();
      m.private_kb = p.private_dirty_kb();
    }
    // After a hand-back, up to it: the menu stand-in starting is not its work.
    const double handed_back = p.cpu_us();
    m.whole_cpu_us = p.end();
    if (hands_back) m.whole_cpu_us = handed_back;
  } catch (const std::exception& e) {
    m.problem = std::string(e.what()) + "\n";
  }
  return m;
}

Measured measure_designer(const Options& o, const Run& run) {
  Place place;
  const Launch l = designer(o, place.dir(), run.mode, false);
  const ino_t image = inode(place.dir() / "BENCH.IMG");
  Measured m = measure(l, run.keys, run.hands_back, o.trace);
  if (m.problem.empty() && run.hands_back) m.problem = check_saved(place.dir(), run.mode, image);
  return m;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5)];
}

double mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return v.empty() ? 0 : sum / static_cast<double>(v.size());
}

// ---------------------------------------------------------------- the table of runs

std::string screen_word(const Checked& c) {
  if (c.differs) return "DIFFERS after key " + std::to_string(c.differs_after);
  return c.problem.empty() ? "same" : "FAILED";
}

void print_measured(const Run& run, const Measured& m, const Checked& c, std::string& notes) {
  const double n = m.keys ? static_cast<double>(m.keys) : 1;
  printf("%-9s %5zu %12zu %9.1f %7.1f, %7.1f %10.1f %8.0f, %8.0f %8.2f  %s\n", run.name, m.keys,
         m.first_screen, static_cast<double>(m.key_bytes) / n, percentile(m.cpu_us, 0.5),
         mean(m.cpu_us), m.whole_per_key(), percentile(m.latency_us, 0.5),
         percentile(m.latency_us, 0.95), static_cast<double>(m.peak_kb) * 1024.0 / 1e6,
         screen_word(c).c_str());
  if (!run.hands_back || m.cpu_us.empty()) return;
  char line[200];
  snprintf(line, sizeof line,
           "%s, its last key (the image written, the hand-back): %zu bytes, CPU %.0f us, %.0f us\n",
           run.name, m.last.bytes, m.last.cpu_us, m.last.latency_us);
  notes += line;
}

void print_dropped(const Run& run, const Checked& c, long drop) {
  printf("%-9s %8zu  %-22s %s\n", run.name, c.bytes, screen_word(c).c_str(),
         c.dropped_in < 0 ? "the output is shorter, none dropped"
                          : ("byte " + std::to_string(drop) + " dropped, in the answer to key " +
                             std::to_string(c.dropped_in))
                                .c_str());
}

int run_table(const Options& o, const std::vector<Run>& runs) {
  if (std::none_of(runs.begin(), runs.end(), [&](const Run& r) { return o.wants(r.name); }))
    return 0;
  if (o.drop >= 0) {
    printf("%-9s %8s  %-22s\n", "run", "bytes", "screen (after every key)");
  } else {
    printf("%-9s %5s %12s %9s %16s %10s %18s %8s  %s\n", "run", "keys", "first screen", "bytes/key",
           "CPU/key us", "whole run", "latency us", "peak MB", "screen");
    printf("%-9s %5s %12s %9s %16s %10s %18s %8s  %s\n", "", "", "bytes", "(mean)",
           "(median, mean)", "us/key", "(median, p95)", "", "(after every key)");
  }
  int bad = 0;
  std::string notes;
  for (const Run& run : runs) {
    if (!o.wants(run.name)) continue;
    const Measured m = o.drop >= 0 ? Measured{} : measure_designer(o, run);
    const Checked c = check(o, run);
    if (o.drop >= 0)
      print_dropped(run, c, o.drop);
    else
      print_measured(run, m, c, notes);
    if (!m.problem.empty() || !c.problem.empty()) {
      ++bad;
      fprintf(stderr, "%s: %s%s", run.name, m.problem.c_str(), c.problem.c_str());
    }
  }
  printf("\n%s%s", notes.c_str(), notes.empty() ? "" : "\n");
  return bad;
}

// ---------------------------------------------------------------- side by side

Launch plain(const fs::path& dir, std::vector<std::string> argv) {
  Launch l;
  l.argv = std::move(argv);
  l.dir = dir;
  l.term = kTerm;
  return l;
}

struct Contender {
  const char* name;
  std::vector<Measured> rounds;
  // The round of median CPU per key.
  const Measured& median() const {
    std::vector<const Measured*> v;
    for (const auto& m : rounds) v.push_back(&m);
    std::sort(v.begin(), v.end(),
              [](auto* a, auto* b) { return a->whole_per_key() < b->whole_per_key(); });
    return *v[v.size() / 2];
  }
};

void print_contender(const Contender& c, double floor, double nano) {
  const Measured& m = c.median();
  const double cpu = m.whole_per_key();
  char vs_nano[16] = "-";
  if (nano > 0) snprintf(vs_nano, sizeof vs_nano, "%.2f", cpu / nano);
  printf("%-15s %10.1f %9.1f %8.2f %8s %10.1f %10ld\n", c.name, cpu, percentile(m.cpu_us, 0.5),
         floor > 0 ? cpu / floor : 0, vs_nano,
         static_cast<double>(m.key_bytes) / static_cast<double>(std::max<size_t>(m.keys, 1)),
         m.private_kb);
}

// The typing script by the floor stand-in, xelo1 and nano, one after
// another in each round.
int side_by_side(const Options& o, const Run& typing_run) {
  const int rounds = o.rounds ? o.rounds : o.quick ? 1 : 3;
  Contender floor{"floor stand-in", {}}, xelo1{"xelo1", {}}, nano{"nano", {}};
  int bad = 0;
  for (int r = 0; r < rounds; ++r) {
    {
      Place place;
      floor.rounds.push_back(
          measure(plain(place.dir(), {o.floor.string()}), typing_run.keys, false, false));
    }
    xelo1.rounds.push_back(measure_designer(o, typing_run));
    if (!o.nano.empty()) {
      // As installed, its history and lock files kept to the run's place.
      Place place;
      Launch l = plain(place.dir(), {o.nano.string(), "typed.txt"});
      l.env = {"HOME=" + place.dir().string()};
      nano.rounds.push_back(measure(l, typing_run.keys, false, false));
    }
  }
  for (const Contender* c : {&floor, &xelo1, &nano})
    for (const Measured& m : c->rounds)
      if (!m.problem.empty()) {
        ++bad;
        fprintf(stderr, "%s: %s", c->name, m.problem.c_str());
      }
  const double f = floor.median().whole_per_key();
  const double n = nano.rounds.empty() ? 0 : nano.median().whole_per_key();
  printf("The typing script (%zu keys) side by side, the median of %d round%s:\n\n",
         typing_run.keys.size(), rounds, rounds > 1 ? "s" : "");
  printf("%-15s %10s %9s %8s %8s %10s %10s\n", "program", "CPU/key us", "per key", "x floor",
         "x nano", "bytes/key", "private");
  printf("%-15s %10s %9s %8s %8s %10s %10s\n", "", "(whole run)", "(median)", "", "", "",
         "dirty kB");
  print_contender(floor, f, n);
  print_contender(xelo1, f, n);
  if (!nano.rounds.empty())
    print_contender(nano, f, n);
  else
    printf("nano: not installed\n");
  const Measured& x = xelo1.median();
  printf("\nxelo1's CPU per key: %.2f x the floor's (goal: at most 1.4)\n",
         f > 0 ? x.whole_per_key() / f : 0);
  if (!nano.rounds.empty())
    printf("xelo1's private memory: %.2f x nano's (goal: at most 0.5)\n",
           nano.median().private_kb > 0
               ? static_cast<double>(x.private_kb) / static_cast<double>(nano.median().private_kb)
               : 0);
  printf("\n");
  return bad;
}

// ---------------------------------------------------------------- system calls

std::string number(double v) {
  char b[32];
  snprintf(b, sizeof b, v == static_cast<long>(v) ? "%.0f" : "%.1f", v);
  return b;
}

const char* verdict(double value, double goal) {
  return goal <= 0 ? "" : value <= goal ? "met" : "not met";
}

struct Operation {
  const char* name;
  std::vector<size_t> segments;  // of the trace: 0 the start, k the answer to key k
  int goal;                      // calls on the scratch file, at most; 0 none
};

// The calls of an operation, the mean over its segments.
void print_operation(const Operation& op, const std::vector<std::vector<bench::Call>>& trace) {
  std::map<std::string, int> scratch;
  int all = 0;
  for (size_t s : op.segments) {
    all += static_cast<int>(trace[s].size());
    for (const auto& [name, n] : bench::count_by_name(trace[s], ".SCC")) scratch[name] += n;
  }
  const double per = static_cast<double>(op.segments.size());
  std::string detail;
  int on_scratch = 0;
  for (const auto& [name, n] : scratch) {
    detail += (detail.empty() ? "" : ", ") + number(n / per) + " " + name;
    on_scratch += n;
  }
  const std::string of =
      op.segments.size() > 1 ? ", mean of " + std::to_string(op.segments.size()) : "";
  printf("%-28s %9s %9s %5s %-8s %s\n", (op.name + of).c_str(), number(all / per).c_str(),
         number(on_scratch / per).c_str(), op.goal ? std::to_string(op.goal).c_str() : "-",
         verdict(on_scratch / per, op.goal), detail.c_str());
}

// The start on the ten-page image, page changes, the ESC menu and a full
// save, under strace.
int syscalls(const Options& o) {
  if (o.strace.empty()) {
    printf("System calls: strace is not installed\n");
    return 0;
  }
  const int pages = o.quick ? 3 : 10, escapes = o.quick ? 1 : 3;
  std::vector<std::string> keys = paging(pages);
  const size_t page_keys = keys.size();
  for (const auto& k : esc_menu(escapes)) keys.push_back(k);
  const std::vector<std::string> saving = full_save();
  keys.insert(keys.end(), saving.begin(), saving.end());
  Place place;
  const fs::path out = place.dir() / "strace.txt";
  Launch l = designer(o, place.dir(), 3, false);
  const ino_t image = inode(place.dir() / "BENCH.IMG");
  l.wrapper = {o.strace.string(), "-y", "-s", "0", "-qq", "-o", out.string()};
  const Measured m = measure(l, keys, true, o.trace);
  std::string problem = m.problem.empty() ? check_saved(place.dir(), 3, image) : m.problem;
  const auto trace = bench::read_trace(out);
  if (problem.empty() && trace.size() != keys.size() + 1)
    problem = "the trace holds " + std::to_string(trace.size() - 1) + " key reads, not " +
              std::to_string(keys.size()) + "\n";
  if (!problem.empty()) {
    fprintf(stderr, "calls: %s", problem.c_str());
    return 1;
  }
  std::vector<size_t> page_changes, escs, continues;
  for (size_t k = 1; k <= page_keys; ++k) page_changes.push_back(k);
  for (size_t k = page_keys + 1; k < page_keys + 2 * escapes; k += 2) {
    escs.push_back(k);
    continues.push_back(k + 1);
  }
  printf("System calls (strace) on the ten-page image (image mode 3, 256 fields):\n\n");
  printf("%-28s %9s %9s %5s %-8s %s\n", "operation", "all calls", "scratch", "goal", "",
         "on the scratch file");
  print_operation({"start", {0}, 40}, trace);
  print_operation({"page change", page_changes, 4}, trace);
  print_operation({"ESC menu (Esc)", escs, 12}, trace);
  print_operation({"CONTINUE", continues, 0}, trace);
  const auto writes = bench::writes_by_file(trace.back(), place.dir());
  auto most = std::max_element(writes.begin(), writes.end(), [](const auto& a, const auto& b) {
    return a.second.calls < b.second.calls;
  });
  if (most == writes.end()) {
    fprintf(stderr, "calls: the save wrote no file\n");
    return 1;
  }
  const long bytes = most->second.bytes, goal = (bytes + 65535) / 65536;
  printf(
      "\nThe full save's last key: %d write calls for %ld bytes to %s (goal: a write per "
      "64 KB, %ld: %s)\n\n",
      most->second.calls, bytes, most->first.c_str(), goal, verdict(most->second.calls, goal));
  return 0;
}

// ---------------------------------------------------------------- main

fs::path beside_me(const char* name) {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return self.parent_path() / name;
}

// The program on PATH, or empty.
fs::path on_path(const char* name) {
  const char* path = getenv("PATH");
  std::istringstream in(path ? path : "");
  std::string dir;
  while (std::getline(in, dir, ':'))
    if (!dir.empty() && access((fs::path(dir) / name).c_str(), X_OK) == 0)
      return fs::path(dir) / name;
  return {};
}

// A program just built has its pages dirty in the page cache until they are
// written back, and smaps counts those as its private dirty memory.
void write_back(const fs::path& program) {
  const int fd = open(program.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

bool parse_args(int argc, char** argv, Options& o) {
  o.xelo1 = beside_me("xelo1");
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--quick")
      o.quick = true;
    else if (a == "--trace")
      o.trace = true;
    else if (a == "--screens")
      o.screens = true;
    else if (a == "--only" && i + 1 < argc)
      o.only = argv[++i];
    else if (a == "--rounds" && i + 1 < argc)
      o.rounds = std::max(1, std::atoi(argv[++i]));
    else if (a == "--drop" && i + 1 < argc)
      o.drop = std::strtol(argv[++i], nullptr, 10);
    else if (!a.empty() && a[0] != '-')
      o.xelo1 = a;
    else
      return false;
  }
  o.xelo1 = fs::absolute(o.xelo1);
  o.floor = beside_me("floor_stand_in");
  o.strace = on_path("strace");
  o.nano = on_path("nano");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse_args(argc, argv, o)) {
    fprintf(stderr,
            "usage: xelo1_bench [--quick] [--trace] [--screens] [--only RUN] [--rounds N] "
            "[--drop OFFSET] [XELO1]\n");
    return 2;
  }
  const std::vector<Run> runs = {
      {.name = "typing", .mode = 1, .keys = typing(o.quick ? 120 : 2000)},
      {.name = "paging", .mode = 3, .keys = paging(o.quick ? 3 : 10)},
      {.name = "esc menu", .mode = 3, .keys = esc_menu(o.quick ? 1 : 10)},
      {.name = "block",
       .mode = 3,
       .keys = block_moves(o.quick ? 1 : 9),
       .row = 1,
       .col = 55,
       .shows = "%%%%%%%%%%%%%%"},
      {.name = "save",
       .mode = 1,
       .keys = save(o.quick ? 1 : 4),
       .row = 14,
       .col = 17,
       .shows = "WANT TO SAVE YOUR IMAGE(Y/N):",
       .hands_back = true},
      {.name = "full save",
       .mode = 3,
       .keys = full_save(),
       .row = 14,
       .col = 17,
       .shows = "WANT TO SAVE YOUR IMAGE(Y/N):",
       .hands_back = true},
  };
  write_back(o.xelo1);
  write_back(o.floor);
  printf("xelo1 in an 80 x 25 pseudo-terminal, TERM=%s\n\n", kTerm);
  int bad = run_table(o, runs);
  if (o.drop < 0 && o.wants("side by side")) bad += side_by_side(o, runs.front());
  if (o.drop < 0 && o.wants("calls")) bad += syscalls(o);
  return bad ? 1 : 0;
}
