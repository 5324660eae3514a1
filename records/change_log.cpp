/*
 * Builds the lines of a sheet's change log and appends them to a CSV file beside the sheet.
 * append_change and append_numbered both end in write_change, which opens the log, measures it,
 * puts the header before the first lines and hands everything over in one append. A change's
 * number is the log offset where its lines begin, so append_change learns it only during the
 * write; the caller keeps it for append_numbered when a later line concerns the same change.
 */
#include "records/change_log.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/sheet_file.h"
#include "records/csv.h"

namespace records {

namespace fs = std::filesystem;

std::string login_name() {
  const uid_t uid = ::getuid();
  // getpwuid's result sits in storage that later calls may overwrite; returning a std::string
  // copies the name out at once.
  if (const passwd* pw = ::getpwuid(uid); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
  return "uid " + std::to_string(uid);
}

std::string log_time(const Moment& m) {
  return iso_date(m) + " " + iso_time(m);
}

std::vector<FieldChange> changed_fields(const std::vector<std::string>& names,
                                        const std::vector<std::string>& before,
                                        const std::vector<std::string>& after) {
  std::vector<FieldChange> out;
  // Stops at the shortest of the three lists, so a column that lacks a name or either value is not
  // reported.
  for (size_t i = 0; i < names.size() && i < before.size() && i < after.size(); ++i)
    if (before[i] != after[i]) out.push_back({names[i], before[i], after[i]});
  return out;
}

fs::path change_log_path(const fs::path& sheet) {
  fs::path p = sheet;
  // Only the last extension goes: A.B.CSV gives A.B.LOG.CSV, and sheets that differ in that
  // extension alone share one log.
  p.replace_extension(".LOG.CSV");
  return p;
}

std::string change_log_header() {
  return csv_record({"change", "time", "clerk", "what", "row", "record", "field", "old", "new"});
}

std::string change_log_lines(uint64_t number, const std::string& time, const std::string& clerk,
                             const Change& c) {
  const std::vector<std::string> head{std::to_string(number), time,       clerk, c.what,
                                      std::to_string(c.row),  c.record_id};
  std::string out;
  const auto line = [&](const FieldChange& f) {
    // Six head cells and three field cells fill the nine columns of change_log_header; the two
    // must change together.
    std::vector<std::string> cells = head;
    cells.insert(cells.end(), {f.field, f.before, f.after});
    out += csv_record(cells);
  };
  if (c.fields.empty()) line({});
  for (const FieldChange& f : c.fields) line(f);
  return out;
}

namespace {

std::string write_change(const fs::path& sheet, const ChangeLogSetting& setting, const Change& c,
                         uint64_t* number_out, uint64_t number) {
  const fs::path p = change_log_path(sheet);
  const std::string shown = p.filename().string();
  const auto why = [&](const char* what, int err) {
    return std::string(what) + " the change log " + shown + " (" + std::strerror(err) + ")";
  };
  host::SheetFile log;
  bool made = false;
  if (const int err = log.open_own(p, made); err != 0) {
    if (*log.not_regular())
      return "cannot write the change log " + shown + ": is " + log.not_regular() +
             ", not a regular file";
    return why("cannot open", err);
  }
  host::HostFileId id;
  uint64_t size = 0;
  if (const int err = log.stat(id, size); err != 0) return why("cannot read", err);
  std::string bytes = size == 0 ? change_log_header() : "";
  // The header takes 49 bytes, so the first change of a new log is number 49; in a log of 500
  // bytes the next is 500. Without number_out the caller's number stands.
  if (number_out) number = *number_out = size + bytes.size();
  const Moment now = setting.now ? setting.now() : Moment{};
  bytes += change_log_lines(number, log_time(now), setting.clerk, c);
  if (const int err = log.append(bytes, size); err != 0) return why("cannot write", err);
  return "";
}

}  // namespace

std::string append_change(const fs::path& sheet, const ChangeLogSetting& setting, const Change& c,
                          uint64_t& number) {
  return write_change(sheet, setting, c, &number, 0);
}

std::string append_numbered(const fs::path& sheet, const ChangeLogSetting& setting, const Change& c,
                            uint64_t number) {
  return write_change(sheet, setting, c, nullptr, number);
}

}  // namespace records
