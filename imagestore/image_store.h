// The image lines and the scratch file ".SCC" that holds the pages not on
// the screen (80-character records, record n = image line n, file 6).
#pragma once

#include "core/context.h"

namespace imagestore {

using core::Context;

constexpr int kScratchFile = 6;

void READLINE(Context& c, int n);   // record n -> image_line(n)
void WRITELINE(Context& c, int n);  // image_line(n) -> record n, line emptied
void SAVELINE(Context& c, int n);   // image_line(n) -> record n, line kept
void FETCHLINE(Context& c, int n);  // READLINE unless n is on the page shown
void PARKLINE(Context& c, int n);   // WRITELINE unless n is on the page shown
void PARKPAGE(Context& c);
void LOADPAGE(Context& c);
void DROPPAGE(Context& c);
void PADLINES(Context& c);  // empty or blank lines 1..201 become 80 blanks
bool on_page_shown(const Context& c, int n);

// An existing image (load_mode 2 or 3) is painted with only the page on the
// screen in memory, other pages parked in the scratch file that the load
// filled. load_mode 2 is painted exactly as 3: the load leaves the same
// scratch file and page 1 in memory either way, and holding all 200 lines in
// memory would need a load that mode 2 does not have.
bool pages_in_scratch(const Context& c);
// While an existing image is painted (load_mode 2 or 3) the field table is
// kept in step with the marks.
bool keeps_fields(const Context& c);
// Empties every line in memory but those of the page shown (their text is
// in the scratch file).
void keep_page_only(Context& c);
// keep_page_only, then the page shown read again from the scratch file.
void reload_page_alone(Context& c);

// New image: screen cleared, current_field 0, PADLINES.
void new_image(Context& c);
// Load steps 2-5 and 7 after SCR: scratch file opened and filled, page 1 in
// memory, scan_limit and the counters set. The scratch file is the run's
// own (Dos::open_own_records): a link or a file with other names at its name
// is replaced, and where drive C: takes no new file it stands in this
// user's runtime directory. False, with nothing opened or changed, when
// something that is not a file (a directory, a FIFO) stands at its name.
// Other failures throw RuntimeError.
bool fill_scratch(Context& c);
// Closes file 6 and deletes the scratch file the run opened, wherever it
// stands; with none open, image_name + ".SCC" (a file or a link only;
// errors ignored).
void delete_scratch(Context& c);

}  // namespace imagestore
