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
#include "host/host_files.h"
#include "host/programs.h"
#include "qf/fill_in.h"
#include "qf/new_image.h"
#include "qf/qf_model.h"
#include "qf/qf_screen.h"
#include "qf/qf_text.h"
#include "qf/runs.h"
#include "qf/saved_work.h"
#include "terminal/terminal.h"

namespace fs = std::filesystem;

namespace {

// The block to start from: the file's when it exists, else a fresh one.
// An existing file that is not a block is refused, not overwritten.
bool load_block(const fs::path& p, core::Handover& hb, bool& existed, std::string& why) {
  existed = host::host_file_exists(p);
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

fs::path drive_c() {
  std::error_code ec;
  return fs::current_path(ec);
}

// Writes the block and replaces qf by xelo1; returns only when that failed.
int start_designer(const fs::path& xelo1, qf::RunBlock& block, const qf::MenuValues& v,
                   core::Handover& hb, terminal::Terminal* term) {
  qf::to_block(v, hb);
  std::string why;
  const bool written = core::write_block_file(block.path, hb, why);
  if (term) term->release();
  if (!written) return fail(why);
  // Said once, by this menu, not by the next run's.
  for (const char* name : core::kDesignerNotesEnv) unsetenv(name);
  qf::hand_on(block);
  execl(xelo1.c_str(), xelo1.c_str(), block.path.c_str(), static_cast<char*>(nullptr));
  return fail("cannot start " + xelo1.string() + ": " + std::strerror(errno));
}

// The work a run ended from outside kept in drive C: (the current
// directory).
qf::RunNotes kept_notes(const fs::path& block, const core::Handover& hb) {
  qf::RunNotes n;
  if (const auto kept = qf::kept_by_run(drive_c(), block, qf::from_block(hb).image_name))
    n.kept = {kept->sav_name, kept->img_name, qf::KeptFate::Kept};
  return n;
}

// The kept work, and what the designer left in this process's environment.
qf::RunNotes run_notes(const fs::path& block, const core::Handover& hb) {
  qf::RunNotes n = kept_notes(block, hb);
  if (const char* why = getenv(core::kUnhandedEnv)) n.unhanded = why;
  if (const char* image = getenv(core::kInUseEnv)) n.in_use = image;
  if (const char* code = getenv(core::kDiskErrorEnv)) n.disk_error = code;
  if (const char* why = getenv(core::kNotLockedEnv)) n.not_locked = why;
  return n;
}

int show(const fs::path& block) {
  core::Handover hb;
  std::string why;
  if (!core::read_block_file(block, hb, why)) return fail(why);
  // The environment is this process's, not the block's.
  std::vector<std::string> lines = qf::describe(hb, kept_notes(block, hb));
  if (lines.empty()) lines.push_back("The block was not handed to the designer.");
  for (const auto& l : lines) std::printf("%s\n", l.c_str());
  return 0;
}

// The terminal for qf's own screens, in its fixed colours.
std::unique_ptr<terminal::Terminal> open_terminal(console::Screen& screen, std::string& why) {
  auto term = terminal::Terminal::open(screen, why);
  if (term) term->set_normal(qf::kNormal);
  return term;
}

int keytest() {
  if (!have_terminal()) return 1;
  console::Screen screen;
  std::string why;
  auto term = open_terminal(screen, why);
  if (!term) return fail(why);
  qf::run_keytest(screen, *term);
  term->release();
  return 0;
}

std::string missing_designer(const fs::path& xelo1) {
  if (host::can_start(xelo1) == 0) return {};
  return "Can't find program xelo1 beside qf: " + xelo1.string();
}

// Runs xelo-entry on the image, the terminal given over to it, and takes
// the terminal back for the menu; returns the words for the menu. term is
// empty when the terminal could not be taken back.
std::string fill_in(const qf::MenuValues& v, const fs::path& entry, console::Screen& screen,
                    std::unique_ptr<terminal::Terminal>& term) {
  if (host::can_start(entry) != 0)
    return "Can't find program xelo-entry beside qf: " + entry.string();
  std::string why;
  const std::vector<std::string> args = qf::fill_in_args(drive_c(), v, why);
  if (args.empty()) return why;
  term.reset();  // puts the terminal back as xelo-entry expects to find it
  std::string said;
  const int status = host::run_program(entry, args, said);
  term = open_terminal(screen, why);
  if (!term) {
    fail(why);
    return {};
  }
  return qf::fill_in_result(args.back(), status, said);
}

// What the menu tells of at its start: the run its block came back from,
// else the newest run ended from outside here, whose values it takes up;
// then the other runs ended from outside.
struct Told {
  core::Handover hb;
  bool known = false;  // hb came back from a run
  qf::RunNotes notes;
  std::vector<std::string> others;
};

Told what_to_tell(const fs::path& block, const core::Handover& hb, bool existed,
                  const std::vector<qf::EndedRun>& ended) {
  Told t{hb, existed, run_notes(block, hb), {}};
  for (const qf::EndedRun& e : ended) {
    if (!t.known && e.here) {
      t.hb = e.hb;
      t.known = true;
      t.notes = {};
      t.notes.kept = {e.kept.sav_name, e.kept.img_name, qf::KeptFate::Kept};
    } else {
      t.others.push_back(qf::describe_ended(e)[0]);
    }
  }
  return t;
}

// The notes under the menu, once kept work offered at the start has been
// dealt with: done says what became of it.
std::vector<std::string> notes_of(Told t, const qf::MenuValues& v, qf::SavedChoice done) {
  if (t.notes.kept.img_name == v.image_name + ".IMG" && done != qf::SavedChoice::Leave)
    t.notes.kept.fate = done == qf::SavedChoice::Use ? qf::KeptFate::Used : qf::KeptFate::Removed;
  std::vector<std::string> notes = qf::describe(t.hb, t.notes);
  notes.insert(notes.end(), t.others.begin(), t.others.end());
  return notes;
}

// Whether the designer may start on v: a new image that would replace an
// image file is asked about first.
std::string refusal(console::Screen& screen, terminal::Terminal& term, const qf::MenuValues& v,
                    const fs::path& xelo1) {
  if (std::string why = missing_designer(xelo1); !why.empty()) return why;
  const std::string img = qf::replaced_image(drive_c(), v);
  if (img.empty() || qf::ask_replace(screen, term, img)) return {};
  return img + " kept; the designer was not started";
}

int menu(const qf::Options& o, qf::RunBlock& block, const std::vector<qf::EndedRun>& ended,
         const fs::path& xelo1) {
  if (!have_terminal()) return 1;
  core::Handover hb;
  bool existed = false;
  std::string why;
  if (!load_block(block.path, hb, existed, why)) return fail(why);
  const Told told = what_to_tell(block.path, hb, existed, ended);
  qf::MenuValues v = told.known ? qf::from_block(told.hb) : qf::MenuValues{};
  qf::apply(o, v);
  console::Screen screen;
  auto term = open_terminal(screen, why);
  if (!term) return fail(why);
  qf::SavedChoice done = qf::SavedChoice::Leave;
  std::string message = qf::offer_saved_work(screen, *term, drive_c(), v, &done);
  const std::vector<std::string> notes = notes_of(told, v, done);
  for (qf::MenuExit e;
       (e = qf::run_menu(screen, *term, v, notes, message)) != qf::MenuExit::Quit;) {
    if (e == qf::MenuExit::FillIn) {
      message = fill_in(v, xelo1.parent_path() / "xelo-entry", screen, term);
      if (!term) return 1;
      continue;
    }
    message = refusal(screen, *term, v, xelo1);
    if (message.empty()) return start_designer(xelo1, block, v, hb, term.get());
  }
  term->release();
  return 0;
}

int run(const qf::Options& o, qf::RunBlock& block, const std::vector<qf::EndedRun>& ended,
        const fs::path& xelo1) {
  for (const qf::EndedRun& e : ended)
    std::fprintf(stderr, "qf: %s\n", qf::describe_ended(e)[0].c_str());
  qf::MenuValues v;
  qf::apply(o, v);
  if (std::string why = qf::validate(v); !why.empty()) return fail(why);
  if (std::string why = missing_designer(xelo1); !why.empty()) return fail(why);
  if (const std::string img = qf::replaced_image(drive_c(), v); !img.empty() && !o.replace)
    return fail(img +
                " exists, and a new image (image mode 1) saved under its name would "
                "replace it; give --replace to start all the same");
  if (const auto w = qf::find_saved_work(drive_c(), v.image_name))
    std::fprintf(stderr, "qf: %s is newer than %s; start qf without --run to use or remove it\n",
                 w->sav_name.c_str(), w->img_name.c_str());
  core::Handover hb;
  bool existed = false;
  std::string why;
  if (!load_block(block.path, hb, existed, why)) return fail(why);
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
  qf::RunBlock block;
  std::vector<qf::EndedRun> ended;
  if (o.block)
    block = qf::named_block(*o.block);
  else if (!qf::new_run_block(drive_c(), block, ended, why))
    return fail(why);
  const fs::path xelo1 = host::program_dir(argc > 0 ? argv[0] : nullptr) / "xelo1";
  const int status =
      o.action == qf::Action::Run ? run(o, block, ended, xelo1) : menu(o, block, ended, xelo1);
  qf::end_run(block);  // the designer was not started, or has handed back for the last time
  return status;
} catch (const std::exception& e) {
  return fail(e.what());
}
