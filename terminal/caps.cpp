// The terminal database: the one place that includes term.h, whose macros
// (bell, lines, columns ...) would otherwise rewrite names elsewhere.
// clang-format off
#include "terminal/terminfo_keys.h"
#include "terminal/writer.h"

#include <term.h>
#include <unistd.h>
// clang-format on

namespace terminal {
namespace {

// Without the padding delays ("$<5>") that only hardware terminals of old
// needed; written as they stand they would show as text.
std::string str_cap(const char* name) {
  char* s = tigetstr(name);
  // tigetstr gives null for a capability the terminal lacks and -1 for a name that is no string
  // capability. Both become an empty string, which callers read as not available.
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  std::string out = s;
  // After an erase the search goes on at the same place, where the following text has moved:
  // "ab$<5>cd" becomes "abcd" with the search at 2. A "$<" without its ">" ends the loop and
  // stays.
  for (size_t at = out.find("$<"); at != std::string::npos; at = out.find("$<", at)) {
    const size_t end = out.find('>', at);
    if (end == std::string::npos) break;
    out.erase(at, end - at + 1);
  }
  return out;
}

}  // namespace

// Fills caps only on success; on failure it stays as it was and why holds the reason.
bool load_caps(const char* term, Caps& caps, std::string& why) {
  int err = 0;
  if (term == nullptr || *term == '\0') return why = "TERM is not set", false;
  // With a place for the error code setupterm returns on failure; given null it would print a
  // message and exit the program.
  if (setupterm(term, STDOUT_FILENO, &err) != 0) {
    why = std::string("unknown terminal type \"") + term + "\"";
    return false;
  }
  Caps c;
  struct Entry {
    std::string Caps::*field;
    const char* name;
  };
  static constexpr Entry kStrings[] = {
      {&Caps::cup, "cup"},     {&Caps::hpa, "hpa"},     {&Caps::vpa, "vpa"},
      {&Caps::cuf, "cuf"},     {&Caps::cub, "cub"},     {&Caps::cud, "cud"},
      {&Caps::cuu, "cuu"},     {&Caps::cuf1, "cuf1"},   {&Caps::cub1, "cub1"},
      {&Caps::cud1, "cud1"},   {&Caps::cuu1, "cuu1"},   {&Caps::cr, "cr"},
      {&Caps::home, "home"},   {&Caps::el, "el"},       {&Caps::ech, "ech"},
      {&Caps::clear, "clear"}, {&Caps::sgr0, "sgr0"},   {&Caps::bold, "bold"},
      {&Caps::rev, "rev"},     {&Caps::smul, "smul"},   {&Caps::blink, "blink"},
      {&Caps::setaf, "setaf"}, {&Caps::setab, "setab"}, {&Caps::civis, "civis"},
      {&Caps::cnorm, "cnorm"}, {&Caps::sc, "sc"},       {&Caps::rc, "rc"},
      {&Caps::bel, "bel"},     {&Caps::smcup, "smcup"}, {&Caps::rmcup, "rmcup"},
      {&Caps::smacs, "smacs"}, {&Caps::rmacs, "rmacs"}, {&Caps::acsc, "acsc"},
      {&Caps::enacs, "enacs"},
  };
  for (const auto& e : kStrings) c.*e.field = str_cap(e.name);
  c.colours = tigetnum("colors");
  // tigetflag gives -1 for a name that is no flag and 0 for an absent one, so only a positive
  // value counts.
  c.bce = tigetflag("bce") > 0;
  c.am = tigetflag("am") > 0;
  c.xenl = tigetflag("xenl") > 0;
  const bool paper = tigetflag("hc") > 0;
  c.key_overrides = terminfo_key_overrides();
  // Everything has been copied out by now, and freeing here covers both returns below.
  del_curterm(cur_term);
  // Moving the cursor and clearing are the least that is needed, and a printing terminal can do
  // neither on paper.
  if (c.cup.empty() || c.clear.empty() || paper) {
    why = std::string("the terminal \"") + term + "\" cannot place the cursor";
    return false;
  }
  caps = std::move(c);
  return true;
}

std::string expand(const std::string& cap, int p1, int p2) {
  if (cap.empty()) return {};
  // The result lies in a buffer that the library uses again, so it is copied at once.
  const char* s = tiparm(cap.c_str(), p1, p2);
  return s == nullptr ? std::string() : std::string(s);
}

}  // namespace terminal
