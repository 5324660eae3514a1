// One image served as a form: its fields and its sheet, opened as
// xelo-entry opens them, and the steps of a record drafted in a browser.
// Every check, requirement and stamp is the record layer's; the page only
// shows what these decide.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "imagedef/imagedef.h"
#include "records/fields.h"
#include "records/sheet.h"
#include "records/values.h"

namespace web {

struct WebForm {
  std::string name;  // in the address: /f/NAME
  imagedef::ImageDef image;
  std::vector<records::Field> fields;
  std::unique_ptr<records::Sheet> sheet;
  std::mutex sheet_mutex;  // one clerk's check or store at a time

  int pages() const { return image.pages < 1 ? 1 : image.pages; }
};

// Where the sheet options point, as xelo-entry reads them.
struct SheetOptions {
  std::optional<std::string> sheet, table, ranges;
};

// The image at path opened as a form, the clerk's dates and the sheet's
// read with years; nullptr with why.
std::unique_ptr<WebForm> open_form(const std::string& path, const SheetOptions& o,
                                   records::TwoDigitYears years, std::string& why);

// A record as a browser drafts it: the page shown, the values (code page
// 437) and the refusals by field index, and the message line.
struct Draft {
  int page = 1;
  std::vector<std::string> values, errors;
  std::string message;
  bool message_error = false;
  int stored_row = 0;  // set by a store that succeeded
};

Draft empty_draft(const WebForm& f);

enum class Step { kShow, kNext, kPrevious, kCheck, kStore };

// The step taken on the draft, under the sheet's lock: the fields of the
// page shown checked as the cursor leaving them would check them (Next,
// Previous, Check), or every field at the store, stamped at now.
void take_step(WebForm& f, Draft& d, Step s, const records::Moment& now);

// The check of field i as the cursor leaves it: its value normalised in
// place, and "" or the refusal.
std::string check_one(WebForm& f, size_t i, std::vector<std::string>& values);

// "New record: row N of NAME.CSV", as the terminal's row 22 says it.
std::string record_line(WebForm& f);

}  // namespace web
