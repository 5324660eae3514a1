// xelo1 BLOCKFILE: the designer, started by the menu program with a block
// file, handing control back to it by exec when the run ends.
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
#include "dos/programs.h"
#include "terminal/terminal.h"

namespace fs = std::filesystem;

namespace {

// A block that cannot be written still ends in qf, told so, rather than
// leaving the user at a shell with the run's codes lost.
int hand_back(core::Context& c, terminal::Terminal& term, const fs::path& block, bool write) {
  std::string why;
  if (write && !core::write_block_file(block, c.hb, why)) {
    designer::codes_not_handed_back(c, why);
    fprintf(stderr, "xelo1: %s\n", why.c_str());
    setenv(core::kUnhandedEnv, why.c_str(), 1);
  }
  const fs::path qf = c.program_dir / "qf";
  if (access(qf.c_str(), X_OK) != 0) {
    const int err = errno;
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

}  // namespace

int main(int argc, char** argv) try {
  if (argc != 2 || std::string(argv[1]) == "--help") {
    fprintf(stderr,
            "usage: xelo1 BLOCKFILE\n"
            "The designer is started by the menu program qf; see qf --help.\n");
    return 2;
  }
  const fs::path block = argv[1];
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
  dos::Dos dos(fs::current_path(ec), &screen);
  core::Context c(screen, *term, dos);
  c.hb = hb;
  c.program_dir = dos::program_dir(argv[0]);
  dos.set_scrn_attr(core::normal_attr(c));
  term->set_normal(core::normal_attr(c));

  bool untouched = false;
  core::Stage s = designer::startup(c, untouched);
  if (s != core::Stage::HandBack) s = designer::drive(c, s, designer::designer_stages());
  dos.close_all();
  if (s == core::Stage::Exit) {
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
