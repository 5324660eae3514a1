// The change log: what an edit or a delete replaces, written down before
// the sheet is changed, and what each add typed, so the log alone tells
// who typed what, when. Each change has a number its lines carry. A line
// may stand for a change the sheet never received (a run killed between
// the log and the sheet); the sheet never holds a change without its line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "records/values.h"

namespace records {

// One field a change touches: the column's name and its cell before and
// after, as the sheet stores them.
struct FieldChange {
  std::string field, before, after;
};

struct Change {
  std::string what;  // kAdd, kEdit, kVerify, kDelete or kNotStored
  int row = 0;
  std::string record_id;  // a table's added record
  std::vector<FieldChange> fields;
};

inline constexpr char kAdd[] = "add";
inline constexpr char kEdit[] = "edit";
inline constexpr char kDelete[] = "delete";
// An edit a verification made: a stored value the second clerk replaced.
inline constexpr char kVerify[] = "verify";
// The sheet's write failed after the log's lines of the same number.
inline constexpr char kNotStored[] = "not stored";

// Who changes the sheet and the clock; a sheet logs nothing until it is
// given one that is on.
struct ChangeLogSetting {
  bool on = false;
  std::string clerk;
  std::function<Moment()> now;
};

// The login name of the process's real user ("uid N" when it has none).
std::string login_name();

// "YYYY-MM-DD HH:MM:SS"
std::string log_time(const Moment& m);

// The fields whose cells differ; before and after by column, in the same
// order as names.
std::vector<FieldChange> changed_fields(const std::vector<std::string>& names,
                                        const std::vector<std::string>& before,
                                        const std::vector<std::string>& after);

// A CSV sheet's log: its name with the extension replaced by .LOG.CSV.
std::filesystem::path change_log_path(const std::filesystem::path& sheet);

// The row of column names a CSV log begins with.
std::string change_log_header();
// The CSV lines of change number `number`, one a field; a change of no
// field (a "not stored") is one line with the field empty.
std::string change_log_lines(uint64_t number, const std::string& time, const std::string& clerk,
                             const Change& c);

// Appends a change to the CSV log of a sheet under the sheet's lock, which
// the caller holds: one write, flushed, the header first in a new log; a
// failed or short write is cut back. "" (number set to the change's: where
// its lines begin in the log) or why, in words for the clerk.
std::string append_change(const std::filesystem::path& sheet, const ChangeLogSetting& setting,
                          const Change& c, uint64_t& number);
// The same with the number given (the "not stored" of a change).
std::string append_numbered(const std::filesystem::path& sheet, const ChangeLogSetting& setting,
                            const Change& c, uint64_t number);

}  // namespace records
