#include "fielddefs/ask.h"

#include "core/text.h"

namespace fielddefs {

void ask(core::Context& c, dialogs::InrArgs& a) {
  dialogs::INR(c, a);
  a.answer = core::upper(a.answer);
  c.input_aborted = aborted(a.result) ? 1 : 0;
}

}  // namespace fielddefs
