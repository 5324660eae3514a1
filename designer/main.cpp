// xelo1 BLOCKFILE: the designer, started by the menu program with a block
// file, handing control back to it by exec when the run ends.
#include <getopt.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "core/handover.h"
#include "core/screenio.h"
#include "designer/run.h"
#include "dos/dos.h"
#include "host/host_files.h"
#include "host/programs.h"
#include "terminal/terminal.h"

namespace fs = std::filesystem;

namespace {

constexpr char kUsage[] =
    "usage: xelo1 BLOCKFILE\n"
    "       xelo1 --help | --version\n"
    "The designer of data-entry screens. It is started by the menu program qf\n"
    "with a block file and hands back to qf when the run ends; see qf --help\n"
    "and xelo1(1).\n";

// The block file named on the command line, or an exit status when the
// options were answered (--help, --version) or refused.
int parse_command_line(int argc, char** argv, fs::path& block) {
  static constexpr option kLong[] = {{"help", no_argument, nullptr, 'h'},
                                     {"version", no_argument, nullptr, 'V'},
                                     {nullptr, 0, nullptr, 0}};
  opterr = 0;
  for (int code; (code = getopt_long(argc, argv, "+hV", kLong, nullptr)) != -1;) {
    if (code == 'h') return fputs(kUsage, stdout), 0;
    if (code == 'V') return printf("xelo1 (XELO1 for Linux) %s\n", XELO_VERSION), 0;
    fprintf(stderr, "xelo1: unknown option %s\n", argv[optind - 1]);
    return fputs(kUsage, stderr), 2;
  }
  if (argc - optind != 1) return fputs(kUsage, stderr), 2;
  block = argv[optind];
  return -1;
}

// A block that cannot be written still ends in qf, told so, rather than
// leaving the user at a shell with the run's codes lost. Returns the signal
// that ended the wait at that message, else 0.
int write_back(core::Context& c, const fs::path& block) {
  std::string why;
  if (core::write_block_file(block, c.hb, why)) return 0;
  fprintf(stderr, "xelo1: %s\n", why.c_str());
  setenv(core::kUnhandedEnv, why.c_str(), 1);
  try {
    designer::codes_not_handed_back(c, why);
  } catch (const console::InputEnded& e) {
    return e.signal;
  }
  return 0;
}

// A signal that came while the run wrote its files (the save, the block)
// was held over until they were whole; the process now ends by it, the
// terminal put back, instead of starting qf.
void end_if_signalled(core::Context& c, terminal::Terminal& term, int sig) {
  if (sig == 0) sig = term.pending_end_signal();
  if (sig == 0) return;
  c.dos.close_all();
  term.release();
  terminal::end_by_signal(sig);
}

int hand_back(core::Context& c, terminal::Terminal& term, const fs::path& block, bool write) {
  end_if_signalled(c, term, write ? write_back(c, block) : 0);
  const fs::path qf = c.program_dir / "qf";
  if (const int err = host::can_start(qf); err != 0) {
    designer::SOLONG(c);
    term.flush();
    sleep(1);
    term.release();
    fprintf(stderr, "xelo1: Can't find program QF.EXE. (%s: %s)\n", qf.c_str(), strerror(err));
    return 1;
  }
  term.release();
  execl(qf.c_str(), "qf", block.c_str(), static_cast<char*>(nullptr));
  fprintf(stderr, "xelo1: Can't find program QF.EXE. (%s: %s)\n", qf.c_str(), strerror(errno));
  return 1;
}

// A hang-up or a termination signal: the work the run holds is kept beside
// the image file, the terminal put back, and the process ends by the signal.
[[noreturn]] void keep_work_and_end(core::Context& c, terminal::Terminal& term, int sig) {
  const std::string sav = designer::save_on_signal(c);
  c.dos.close_all();
  term.release();
  if (!sav.empty())
    fprintf(stderr, "xelo1: ended by a signal; the work is kept in %s\n", sav.c_str());
  terminal::end_by_signal(sig);
}

}  // namespace

int main(int argc, char** argv) try {
  fs::path block;
  if (const int status = parse_command_line(argc, argv, block); status >= 0) return status;
  core::Handover hb;
  std::string why;
  if (!core::read_block_file(block, hb, why)) {
    fprintf(stderr, "xelo1: %s\n", why.c_str());
    return 1;
  }
  console::Screen screen;
  auto term = terminal::Terminal::open(screen, why);
  if (!term) {
    fprintf(stderr, "xelo1: %s\n", why.c_str());
    return 1;
  }
  std::error_code ec;
  host::remove_new_file_leftovers(block);  // of a write of the block that was killed
  dos::Dos dos(fs::current_path(ec), &screen);
  dos.guard(fs::absolute(block, ec));
  core::Context c(screen, *term, dos);
  c.hb = hb;
  c.program_dir = host::program_dir(argv[0]);
  dos.set_scrn_attr(core::normal_attr(c));
  term->set_normal(core::normal_attr(c));

  term->defer_end_signals();
  bool untouched = false;
  core::Stage s = core::Stage::Exit;
  try {
    s = designer::startup(c, untouched);
    if (s != core::Stage::HandBack) s = designer::drive(c, s, designer::designer_stages());
  } catch (const console::InputEnded& e) {
    keep_work_and_end(c, *term, e.signal);
  }
  if (c.in_use) setenv(core::kInUseEnv, c.image_name().c_str(), 1);
  if (!c.not_locked.empty()) setenv(core::kNotLockedEnv, c.not_locked.c_str(), 1);
  if (c.disk_error) setenv(core::kDiskErrorEnv, std::to_string(c.disk_error).c_str(), 1);
  dos.close_all();
  if (s == core::Stage::Exit) {
    end_if_signalled(c, *term, 0);
    term->flush();
    term->release();
    return 1;
  }
  return hand_back(c, *term, block, !untouched);
} catch (const std::exception& e) {
  // The terminal, when open, was put back as its owner went out of scope.
  fprintf(stderr, "xelo1: %s\n", e.what());
  return 1;
}
