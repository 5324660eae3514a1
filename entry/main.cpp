// xelo-entry IMAGE: the data-entry program. The clerk fills in the designed
// image record by record; each record is stored as a row of a worksheet.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/entry_counts.h"
#include "core/screenio.h"
#include "core/text.h"
#include "entry/double_entry.h"
#include "entry/form.h"
#include "entry/session.h"
#include "entry/verify_form.h"
#include "terminal/terminal.h"

namespace {

// The terminal taken while the start waits for the sheet's lock, so the
// clerk sees why nothing comes and the keys typed are not echoed.
void show_wait(entry::Session& s, const std::string& words,
               std::unique_ptr<terminal::Terminal>& term, std::string& why) {
  if (!term) term = terminal::Terminal::open(s.screen, why);
  if (!term) return;  // said after the start, if the start goes on
  term->set_normal(core::normal_attr(s.c));
  core::CLEARSCREEN(s.c);
  core::SHOWPROMPT(s.c, core::fit_mark(words, 79), 25, 1);
  term->flush();
}

// --verify: the stored records typed again, what was verified said once
// the terminal is put back.
int verify(entry::Session& s, const entry::Options& o, terminal::Terminal& term) {
  entry::VerifyRun run{s.c,
                       s.fields,
                       *s.sheet,
                       s.place,
                       [&s] { return s.now(); },
                       [&term] { term.flush(); },
                       records::login_name()};
  run.from = o.from > 0 ? o.from : 2;
  run.auto_advance = o.auto_advance;
  try {
    entry::run_verify(run);
  } catch (const console::InputEnded& e) {
    term.release();
    terminal::end_by_signal(e.signal);
  }
  term.release();
  std::fprintf(stderr, "%s\n", entry::verify_line(run).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) try {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (entry::double_entry_mode(args)) {
    const entry::Printed p =
        entry::run_double_entry(args, entry::this_year(std::getenv(entry::kClockEnv)));
    std::fputs(p.out.c_str(), stdout);
    std::fputs(p.err.c_str(), stderr);
    return std::fflush(stdout) == 0 ? p.status : 2;
  }
  entry::Options o;
  std::string why;
  if (!entry::parse_options(args, o, why)) {
    std::fprintf(stderr, "xelo-entry: %s\nTry 'xelo-entry --help'.\n", why.c_str());
    return 2;
  }
  if (o.help) return std::fputs(entry::usage().c_str(), stdout), 0;
  if (o.version) return std::printf("xelo-entry (XELO1 for Linux) %s\n", XELO_VERSION), 0;
  // Everything that can be refused is, before the screen is taken, but
  // for a wait for another clerk's store: that is said on the screen.
  std::unique_ptr<terminal::Terminal> term;
  std::string term_why;
  const entry::StartWait wait = [&](entry::Session& s, bool waiting, const std::string& words) {
    if (waiting) return show_wait(s, words, term, term_why);
    // The keys typed blind while waiting are no field's.
    if (term)
      while (term->typed_key()) {
      }
  };
  std::vector<std::string> refusals;
  auto s = entry::Session::start(o, std::getenv(entry::kClockEnv), refusals, wait);
  if (!s) {
    if (term) term->release();
    for (const std::string& r : refusals) std::fprintf(stderr, "xelo-entry: %s\n", r.c_str());
    return 1;
  }
  if (!term) term = terminal::Terminal::open(s->screen, term_why);
  if (!term) {
    std::fprintf(stderr, "xelo-entry: %s\n", term_why.c_str());
    return 1;
  }
  s->keys.to = term.get();
  term->tell_untypeable();
  term->set_normal(core::normal_attr(s->c));
  term->defer_end_signals();
  if (o.verify) return verify(*s, o, *term);
  entry::FormRun run{s->c,
                     s->fields,
                     *s->sheet,
                     s->edit_row,
                     [&s] { return s->now(); },
                     [&term] { term->flush(); }};
  run.logged = !o.no_log;
  run.auto_advance = o.auto_advance;
  run.carry = s->carry;
  try {
    entry::run_form(run);
  } catch (const console::InputEnded& e) {
    // A hang-up stores nothing: the record not yet stored goes with it.
    term->release();
    terminal::end_by_signal(e.signal);
  }
  term->release();
  // Said once the terminal is back, so the shell or qf keeps it.
  std::fprintf(stderr, "%s\n", core::count_line(run.counts, s->sheet->name()).c_str());
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "xelo-entry: %s\n", e.what());
  return 1;
}
