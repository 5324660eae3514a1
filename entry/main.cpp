// xelo-entry IMAGE: the data-entry program. The clerk fills in the designed
// image record by record; each record is stored as a row of a worksheet.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/screenio.h"
#include "entry/form.h"
#include "entry/session.h"
#include "terminal/terminal.h"

int main(int argc, char** argv) try {
  entry::Options o;
  std::string why;
  if (!entry::parse_options(std::vector<std::string>(argv + 1, argv + argc), o, why)) {
    std::fprintf(stderr, "xelo-entry: %s\nTry 'xelo-entry --help'.\n", why.c_str());
    return 2;
  }
  if (o.help) return std::fputs(entry::usage().c_str(), stdout), 0;
  if (o.version) return std::printf("xelo-entry (XELO1 for Linux) %s\n", XELO_VERSION), 0;
  // Everything that can be refused is, before the screen is taken.
  auto s = entry::Session::start(o, std::getenv(entry::kClockEnv), why);
  if (!s) {
    std::fprintf(stderr, "xelo-entry: %s\n", why.c_str());
    return 1;
  }
  auto term = terminal::Terminal::open(s->screen, why);
  if (!term) {
    std::fprintf(stderr, "xelo-entry: %s\n", why.c_str());
    return 1;
  }
  s->keys.to = term.get();
  term->set_normal(core::normal_attr(s->c));
  term->defer_end_signals();
  entry::FormRun run{s->c,
                     s->fields,
                     *s->sheet,
                     s->edit_row,
                     [&s] { return s->now(); },
                     [&term] { term->flush(); }};
  run.auto_advance = o.auto_advance;
  try {
    entry::run_form(run);
  } catch (const console::InputEnded& e) {
    // A hang-up stores nothing: the record not yet stored goes with it.
    term->release();
    terminal::end_by_signal(e.signal);
  }
  term->release();
  return 0;
} catch (const std::exception& e) {
  std::fprintf(stderr, "xelo-entry: %s\n", e.what());
  return 1;
}
