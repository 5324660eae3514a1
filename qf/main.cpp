// qf: the menu program that fills a hand-over block, starts the designer
// xelo1 with it, and shows what the designer handed back.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/handover.h"
#include "dos/host_files.h"
#include "dos/programs.h"
#include "qf/qf_model.h"
#include "qf/qf_screen.h"
#include "qf/saved_work.h"
#include "terminal/terminal.h"

namespace fs = std::filesystem;

namespace {

// The block file stands in a directory only this user can enter, so nobody
// can plant a link where it will be written.
bool default_block_path(fs::path& out, std::string& why) {
  if (const char* x = getenv("XDG_RUNTIME_DIR"); x && *x == '/') {
    why = dos::private_dir(x, false);
    if (why.empty()) {
      out = fs::path(x) / "qf.blk";
      return true;
    }
  }
  const fs::path d = "/tmp/qf-" + std::to_string(getuid());
  why = dos::private_dir(d, true);
  if (!why.empty()) return false;
  out = d / "qf.blk";
  return true;
}

// The block to start from: the file's when it exists, else a fresh one.
// An existing file that is not a block is refused, not overwritten.
bool load_block(const fs::path& p, core::Handover& hb, bool& existed, std::string& why) {
  existed = dos::host_file_exists(p);
  if (!existed) return true;
  return core::read_block_file(p, hb, why);
}

bool have_terminal() {
  if (terminal::standard_streams_are_terminal()) return true;
  std::fprintf(stderr,
               "qf: standard input and output must be a terminal for the menu and the key "
               "test\n(for scripts: qf --run ... or qf --show FILE; see qf --help)\n");
  return false;
}

int fail(const std::string& why) {
  std::fprintf(stderr, "qf: %s\n", why.c_str());
  return 1;
}

// Writes the block and replaces qf by xelo1; returns only when that failed.
int start_designer(const fs::path& xelo1, const fs::path& block, const qf::MenuValues& v,
                   core::Handover& hb, terminal::Terminal* term) {
  qf::to_block(v, hb);
  std::string why;
  const bool written = core::write_block_file(block, hb, why);
  if (term) term->release();
  if (!written) return fail(why);
  unsetenv(core::kUnhandedEnv);  // said once, by this menu, not by the next run's
  execl(xelo1.c_str(), xelo1.c_str(), block.c_str(), static_cast<char*>(nullptr));
  return fail("cannot start " + xelo1.string() + ": " + std::strerror(errno));
}

// The words for what the designer handed back in the block, and for work a
// run ended by a signal kept in drive C: (the current directory).
std::vector<std::string> describe_run(const fs::path& block, const core::Handover& hb) {
  std::error_code ec;
  const auto kept = qf::kept_by_run(fs::current_path(ec), block, qf::from_block(hb).image_name);
  return qf::describe(hb, kept ? kept->sav_name : "");
}

int show(const fs::path& block) {
  core::Handover hb;
  std::string why;
  if (!core::read_block_file(block, hb, why)) return fail(why);
  std::vector<std::string> lines = describe_run(block, hb);
  if (lines.empty()) lines.push_back("The block was not handed to the designer.");
  for (const auto& l : lines) std::printf("%s\n", l.c_str());
  return 0;
}

int keytest() {
  if (!have_terminal()) return 1;
  console::Screen screen;
  std::string why;
  auto term = terminal::Terminal::open(screen, why);
  if (!term) return fail(why);
  term->set_normal(console::make_attr(7, 1));  // qf's screens: light grey on blue
  qf::run_keytest(screen, *term);
  term->release();
  return 0;
}

std::string missing_designer(const fs::path& xelo1) {
  if (dos::can_start(xelo1) == 0) return {};
  return "Can't find program xelo1 beside qf: " + xelo1.string();
}

int menu(const qf::Options& o, const fs::path& block, const fs::path& xelo1) {
  if (!have_terminal()) return 1;
  core::Handover hb;
  bool existed = false;
  std::string why;
  if (!load_block(block, hb, existed, why)) return fail(why);
  qf::MenuValues v = existed ? qf::from_block(hb) : qf::MenuValues{};
  std::vector<std::string> notes = describe_run(block, hb);
  if (const char* unhanded = getenv(core::kUnhandedEnv)) notes = qf::describe_unhanded(unhanded);
  qf::apply(o, v);
  console::Screen screen;
  auto term = terminal::Terminal::open(screen, why);
  if (!term) return fail(why);
  term->set_normal(console::make_attr(7, 1));  // qf's screens: light grey on blue
  std::error_code ec;
  std::string message = qf::offer_saved_work(screen, *term, fs::current_path(ec), v);
  // Kept work just used or removed is no longer kept where the notes said.
  if (!message.empty() && !getenv(core::kUnhandedEnv)) notes = describe_run(block, hb);
  while (qf::run_menu(screen, *term, v, notes, message) == qf::MenuExit::Start) {
    message = missing_designer(xelo1);
    if (message.empty()) return start_designer(xelo1, block, v, hb, term.get());
  }
  term->release();
  return 0;
}

int run(const qf::Options& o, const fs::path& block, const fs::path& xelo1) {
  qf::MenuValues v;
  qf::apply(o, v);
  if (std::string why = qf::validate(v); !why.empty()) return fail(why);
  if (std::string why = missing_designer(xelo1); !why.empty()) return fail(why);
  std::error_code ec;
  if (const auto w = qf::find_saved_work(fs::current_path(ec), v.image_name))
    std::fprintf(stderr, "qf: %s is newer than %s; start qf without --run to use or remove it\n",
                 w->sav_name.c_str(), w->img_name.c_str());
  core::Handover hb;
  bool existed = false;
  std::string why;
  if (!load_block(block, hb, existed, why)) return fail(why);
  return start_designer(xelo1, block, v, hb, nullptr);
}

}  // namespace

int main(int argc, char** argv) try {
  qf::Options o;
  std::string why;
  if (!qf::parse_args(std::vector<std::string>(argv + 1, argv + argc), o, why)) {
    std::fprintf(stderr, "qf: %s\nTry 'qf --help'.\n", why.c_str());
    return 2;
  }
  switch (o.action) {
    case qf::Action::Help:
      std::fputs(qf::usage().c_str(), stdout);
      return 0;
    case qf::Action::Version:
      std::printf("qf (XELO1 for Linux) %s\n", XELO_VERSION);
      return 0;
    case qf::Action::Show:
      return show(*o.block);
    case qf::Action::KeyTest:
      return keytest();
    default:
      break;
  }
  fs::path block;
  if (o.block) {
    block = *o.block;
  } else if (!default_block_path(block, why)) {
    return fail(why);
  }
  const fs::path xelo1 = dos::program_dir(argc > 0 ? argv[0] : nullptr) / "xelo1";
  return o.action == qf::Action::Run ? run(o, block, xelo1) : menu(o, block, xelo1);
} catch (const std::exception& e) {
  return fail(e.what());
}
