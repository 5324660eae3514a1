// The stages of a run. A stage routine does its work and returns the next
// stage to the one driver loop; no stage calls another stage.
#pragma once

#include <stdexcept>
#include <string>

namespace core {

enum class Stage {
  NewImage,      // blank image, then the editor
  LoadImage,     // read the image file into the scratch store
  EditorEntry,   // the editor from its entry (cursor 1,1)
  EditorLoop,    // the top of the editor loop, cursor kept
  EscMenu,       // the processing pass and the ESC menu
  FieldScan,     // SAVE: the DATA-field scan
  FieldWalk,     // the field dialogs after a scan
  NewFieldPass,  // the dialogs for the unnamed fields of an edited image
  FieldChange,   // change attributes / enter help texts by field name
  Reports,       // the definition reports
  SaveImage,     // the save question and the writing of the image file
  Restart,       // discard the run's work and start the image again
  Quit,          // leave without saving
  EndPath,       // delete the scratch file, set the quit codes
  HandBack,      // write the block and chain to the menu program
  Exit,          // end without handing back (the menu program is missing)
};

// A run-time failure that no routine handles itself: it reaches the one
// fatal-error handler with its error and location codes.
struct RuntimeError : std::runtime_error {
  RuntimeError(int code, int location, const std::string& what = "run-time error")
      : std::runtime_error(what), code(code), location(location) {}
  int code;
  int location;
};

// Location codes the fatal-error handler tells apart.
enum Location : int {
  kLocUnknown = 0,
  kLocImageWrite = 4100,  // the records of the image file being written
  kLocImageClose = 4110,  // the written image file flushed and closed
  kLocHandBack = 4200,    // the chaining to the menu program
  kLocScratch = 1200,     // the scratch file
  kLocLoad = 1210,        // the image file being read
};

}  // namespace core
