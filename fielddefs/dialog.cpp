#include "fielddefs/dialog.h"

namespace fielddefs {

// Stand-in until the prompts land: every field is left at once.
DialogEnd FIELDDIALOG(core::Context&, DialogMode) {
  return DialogEnd::Back;
}

int DATTYP(core::Context&) {
  return 0;
}

}  // namespace fielddefs
