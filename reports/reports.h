// The reports before a save (the definition listing IDD and the screen
// print), the yes/no question ASKYN, and the save of the image file.
#pragma once

#include <string>
#include <vector>

#include "core/context.h"
#include "core/stage.h"

namespace reports {

// ASKYN: the question on a cleared screen at row 14, a one-character answer
// pre-filled with dflt. 1 for Y, 2 for N, 3 when the input was aborted.
int ASKYN(core::Context& c, const std::string& question, const std::string& dflt);

// The pages to store: the last image line with text decides used_pages (0
// when none holds text); page_offset becomes 0.
void compute_used_pages(core::Context& c);

// The lines of the listing for field k of the table, as printed: the field
// line, a blank line after a list, the help line.
std::vector<std::string> field_listing(const core::FieldTable& t, int k);
// The three header lines for an image name and the two counts.
std::vector<std::string> listing_header(const std::string& name, int fields, int pages);

// IDD(destination): 1 the printer device, anything else the screen (with
// pauses). Fields 1..field_total(image_number), page_count as the header's
// counts. Catches its own failures: they end the listing with a message on
// row 25.
void IDD(core::Context& c, int destination);

// The painted pages 1..used_pages to printer_device (else the screen), each
// page followed by a line of 80 asterisks. Its failures are caught as the
// listing's are.
void screen_print(core::Context& c);

// The report step: used_pages, the three report questions and the save
// question. Returns SaveImage, Quit (no save), EditorLoop (back to the
// painter on page 1) or Restart.
core::Stage report_step(core::Context& c);

// The save: "SAVING YOUR IMAGE", the records written to a new file beside
// the image file, which takes the old one's place only once it is complete
// on the disk. A disk full, access denied or path not found leads to the
// alternate-drive dialog (Esc: Quit); other failures go to the fatal-error
// handler at the image-write or image-close location. Returns EndPath.
core::Stage save_image(core::Context& c);

}  // namespace reports
