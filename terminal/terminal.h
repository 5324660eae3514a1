// The real terminal: draws a Screen and reads keys. The only code that
// includes the terminal library.
#pragma once

#include <memory>
#include <string>

#include "console/keys.h"
#include "console/screen.h"

namespace terminal {

using console::KeyInput;
using console::PcKey;
using console::Screen;

class Terminal : public KeyInput {
 public:
  // Takes over the terminal on standard input/output. Returns nullptr with a
  // reason when standard input or output is not a terminal, or the terminal
  // cannot be set up. Only one may exist at a time. While it is taken, a
  // stop (SIGTSTP, from the shell's job control) puts the terminal back as
  // on exit at once; on continuing, the terminal is taken again at the next
  // flush or wait for a key, the keys typed meanwhile are dropped and the
  // whole screen is drawn anew.
  static std::unique_ptr<Terminal> open(Screen& screen, std::string& why);
  ~Terminal() override;  // puts the terminal back

  // Draws the cells that changed since the last flush, the cursor and any
  // bells. read_key flushes before it waits.
  virtual void flush() = 0;
  // Waits for one key and decodes it. A terminal smaller than 80 x 24 shows
  // a message until it grows; a resize redraws the whole screen. On 24 rows
  // one of rows 21..25 gives way (see Writer); a larger terminal shows the
  // screen at its top left.
  PcKey read_key() override = 0;
  // Puts the terminal back as it was, before this process execs another
  // program or ends. Idempotent.
  virtual void release() = 0;
  // The attribute of normal text: on a terminal without colours it is
  // shown plain and the other roles are told apart from it.
  virtual void set_normal(uint8_t attr) = 0;

  // From now on SIGHUP, SIGTERM and SIGINT, and the loss of the terminal,
  // end the wait for a key with console::InputEnded instead of ending the
  // process at once, so the caller can keep its work; it then calls
  // release() and end_by_signal(). Signals the caller ignores stay ignored.
  virtual void defer_end_signals() = 0;
  // A deferred end signal that came while no key was waited for (while a
  // file was written, say), taken from the queue: its number, else 0.
  virtual int pending_end_signal() = 0;
  // From now on a character typed that code page 437 cannot hold comes as
  // an untypeable key (console::PcKey::untypeable), not dropped unseen.
  virtual void tell_untypeable() = 0;

 protected:
  Terminal() = default;
};

// Ends the process by the signal, with its default action, as if it had not
// been caught.
[[noreturn]] void end_by_signal(int sig);

// Whether standard input and output are both a terminal, as a full-screen
// run needs; asked before anything else is read or drawn.
bool standard_streams_are_terminal();

}  // namespace terminal
