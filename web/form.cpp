/*
 * Opens a designed image as a form with its fields and sheet, and takes a browser's draft through
 * it one step at a time. open_form builds the WebForm, empty_draft starts a record for it, and
 * take_step checks a page or stores the record, leaving the values, refusals and message in the
 * draft. The sheet is shared by all who use the form, so sheet_mutex is held around its use after
 * opening: check_one locks it for one field, take_step for a whole store. The mutex is not
 * recursive, so nothing that runs under it may call check_one or record_line.
 */
#include "web/form.h"

#include "console/screen.h"
#include "core/text.h"
#include "dos/dos.h"
#include "records/checks.h"
#include "records/csv_sheet.h"
#include "records/image_open.h"
#include "records/record.h"
#include "records/sheets.h"

namespace web {
namespace {

namespace fs = std::filesystem;
using records::Field;

std::unique_ptr<WebForm> refuse(std::string& why, std::string words) {
  why = std::move(words);
  return nullptr;
}

// Dots are refused too: "A.B.IMG" has the stem "A.B" and is no form.
bool valid_form_name(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
          c == '-'))
      return false;
  return true;
}

bool on_page(const Field& f, int page) {
  return f.page() == page;
}

// The fields of the page, in order, as the cursor leaving each checks it;
// the first refusal is the message line's.
bool check_page(WebForm& f, Draft& d) {
  bool ok = true;
  for (size_t i = 0; i < f.fields.size(); ++i) {
    if (!f.fields[i].typed() || !on_page(f.fields[i], d.page)) continue;
    // check_one may rewrite the value in the draft, so the fields after this one are checked
    // against the value as normalised.
    d.errors[i] = check_one(f, i, d.values);
    // The loop goes on after a refusal, so each bad field of the page has its own error while the
    // message keeps the first.
    if (!d.errors[i].empty() && ok) {
      ok = false;
      d.message = d.errors[i];
      d.message_error = true;
    }
  }
  return ok;
}

// The caller holds sheet_mutex from the check to the store, so no other request on this form can
// change the sheet between the two. The work is done on copies, and the draft takes over only what
// it should show.
void store(WebForm& f, Draft& d, const records::Moment& now) {
  std::vector<std::string> values = d.values, stamps(f.fields.size());
  records::stamp(f.fields, now, 0, values, stamps);
  const records::RecordCheck r = records::check_record(f.fields, values, *f.sheet, 0);
  // With field 2 refused, fields 0 to 2 take the values as the check left them and the later ones
  // stay as typed. Fields that are not typed are passed over, so stamps do not enter the draft.
  for (size_t i = 0; i < f.fields.size(); ++i)
    if (f.fields[i].typed() && (r.field < 0 || i <= static_cast<size_t>(r.field)))
      d.values[i] = values[i];
  if (r.field >= 0) {
    const auto i = static_cast<size_t>(r.field);
    // The refused field may be on another page than the one shown, so the draft turns to it.
    d.page = f.fields[i].page();
    d.errors[i] = d.message = r.message;
    d.message_error = true;
    return;
  }
  const records::StoreResult res =
      f.sheet->store(records::record_of(f.fields, values, stamps), 0, records::StoreWait{});
  using Outcome = records::StoreResult::Outcome;
  if (res.outcome == Outcome::kStored) {
    // The draft is emptied first, since this also clears the message and the row set below.
    d = empty_draft(f);
    d.message = records::stored_words(res, f.sheet->name());
    d.stored_row = res.row;
    return;
  }
  d.message_error = true;
  // The column is used as a field index, so it is checked against the fields first; a result
  // without a usable one falls through to the general message. The values stay in the draft, ready
  // to be corrected.
  if (res.outcome == Outcome::kTaken && res.column >= 0 &&
      res.column < static_cast<int>(f.fields.size())) {
    const auto i = static_cast<size_t>(res.column);
    d.page = f.fields[i].page();
    d.errors[i] = d.message = records::taken_words(f.fields[i], d.values[i]);
    return;
  }
  d.message = records::failed_words(res);
}

}  // namespace

std::unique_ptr<WebForm> open_form(const std::string& path, const SheetOptions& o,
                                   records::TwoDigitYears years, std::string& why) {
  fs::path image = path;
  // Upper case only for the comparison: "ORDER.img" passes with its name unchanged, and "ORDER"
  // becomes "ORDER.IMG".
  const std::string ext = core::upper(image.extension().string());
  if (ext.empty())
    image += ".IMG";
  else if (ext != ".IMG")
    return refuse(why, path + ": an image is a NAME.IMG file");
  // A bare file name has an empty parent path, and "." stands for it.
  const fs::path dir = image.has_parent_path() ? image.parent_path() : fs::path(".");
  auto f = std::make_unique<WebForm>();
  f->name = image.stem().string();
  if (!valid_form_name(f->name))
    return refuse(why, path + ": a form's name is letters, digits, '_' and '-'");
  if (!records::read_image(image, image.string(), image.filename().string(), f->image, why))
    return nullptr;
  const bool database = o.sheet && records::is_connection_string(*o.sheet);
  fs::path sheet_path;
  if (database) {
    f->sheet = records::database_sheet(*o.sheet, o.table.value_or(f->name), why);
    if (!f->sheet) return nullptr;
  } else {
    // Without a sheet option the CSV file lies beside the image, not in the working directory.
    sheet_path = o.sheet ? fs::path(*o.sheet) : dir / (f->name + ".CSV");
    f->sheet = std::make_unique<records::CsvSheet>(sheet_path);
  }
  // The ranges file goes with the sheet: /data/A.CSV leads to /data/A.RNG. A database has no
  // directory, so there the image's is used.
  const fs::path ranges_file =
      database ? dir / (f->name + ".RNG") : fs::path(sheet_path).replace_extension(".RNG");
  records::Ranges ranges;
  records::RangeSource src;
  if (!records::read_ranges_file(o.ranges, ranges_file, ranges, src, why)) return nullptr;
  std::error_code ec;
  console::Screen screen;
  dos::Dos drive(fs::absolute(dir, ec), &screen);
  // Holds drive by reference, so lines must not be used after this function returns.
  const records::ReadLines lines = [&drive](const std::string& name, std::string& err) {
    return records::external_lines(drive, name, err);
  };
  if (!records::build_fields(f->image.fields, src, lines, f->fields, why, years)) {
    why = image.filename().string() + ": " + why;
    return nullptr;
  }
  // The sheet is opened last, as its columns and lookups come from the fields just built. An empty
  // string means it opened.
  why = f->sheet->open(records::columns_of(f->fields), records::lookups_of(f->fields), 0);
  if (!why.empty()) return nullptr;
  return f;
}

Draft empty_draft(const WebForm& f) {
  Draft d;
  d.values.assign(f.fields.size(), "");
  d.errors.assign(f.fields.size(), "");
  // Starts on the page of the first field that can be typed, so pages before it with nothing to
  // fill are passed over; without such a field the page stays 1.
  for (size_t i = 0; i < f.fields.size(); ++i)
    if (f.fields[i].typed()) {
      d.page = f.fields[i].page();
      break;
    }
  return d;
}

std::string check_one(WebForm& f, size_t i, std::vector<std::string>& values) {
  const Field& field = f.fields[i];
  const records::Verdict v = records::normalise(field, values[i]);
  if (!v.ok) return v.message;
  // Locked only from here, since normalising needs just the field and the caller's values.
  std::lock_guard lock(f.sheet_mutex);
  const records::Verdict c = records::check_leaving(f.fields, i, values, *f.sheet, 0);
  return c.ok ? "" : c.message;
}

void take_step(WebForm& f, Draft& d, Step s, const records::Moment& now) {
  // The draft may come with any number of values; after this each field index is valid in both
  // vectors, and no refusal of an earlier step is left.
  d.values.resize(f.fields.size());
  d.errors.assign(f.fields.size(), "");
  d.message.clear();
  d.message_error = false;
  // A page out of range becomes the first, not the nearest: of 3 pages, 4 turns into 1.
  if (d.page < 1 || d.page > f.pages()) d.page = 1;
  switch (s) {
    case Step::kShow:
      return;
    case Step::kNext:
      // check_page stands first so that it runs on the last page too, where Next only checks. A
      // refusal keeps the clerk on the page.
      if (check_page(f, d) && d.page < f.pages()) ++d.page;
      return;
    case Step::kPrevious:
      if (check_page(f, d) && d.page > 1) --d.page;
      return;
    case Step::kCheck:
      check_page(f, d);
      return;
    case Step::kStore: {
      std::lock_guard lock(f.sheet_mutex);
      store(f, d, now);
      return;
    }
  }
}

// The row is a forecast: the lock ends with this call, and another clerk may store first. The row
// really filled is the draft's stored_row.
std::string record_line(WebForm& f) {
  std::lock_guard lock(f.sheet_mutex);
  return "New record: row " + std::to_string(f.sheet->next_row()) + " of " + f.sheet->name();
}

}  // namespace web
