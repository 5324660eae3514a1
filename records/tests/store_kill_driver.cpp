// store_kill_driver DIR make: writes the sheet DIR/S.CSV of kRows rows.
// store_kill_driver DIR edit|delete ROW: opens S.CSV with the change log on
// and edits (a longer NAME) or deletes row ROW.
// store_kill_driver DIR add: appends a new record.
// store_kill_driver DIR open: opens the sheet and says how many rows it
// holds.
// Exits 0 when the step was done, 1 with the reason on standard error; an
// add whose row was stored and its log lines not, 3.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "records/csv_sheet.h"

namespace {

using records::Column;
using records::CsvSheet;
using records::Record;
using records::StoreResult;
using records::ValueKind;

constexpr int kRows = 60;

const std::vector<Column> kColumns = {
    {"NAME", 1, ValueKind::kText, false, 30},
    {"ID", 2, ValueKind::kInteger, true, 6},
};

int fail(const std::string& why) {
  std::fprintf(stderr, "%s\n", why.c_str());
  return 1;
}

// Column C is no field's: its cells must come through every change.
int make(CsvSheet& s) {
  if (std::string why = s.open(kColumns, {}, 0); !why.empty()) return fail(why);
  for (int i = 1; i <= kRows; ++i) {
    const Record r{{"clerk " + std::to_string(i), std::to_string(1000 + i)}};
    if (StoreResult res = s.store(r, 0, {}); res.outcome != StoreResult::Outcome::kStored)
      return fail("row " + std::to_string(i) + " not stored: " + res.words);
  }
  return 0;
}

int change(CsvSheet& s, const std::string& op, int row) {
  if (std::string why = s.open(kColumns, {}, row); !why.empty()) return fail(why);
  const StoreResult res =
      op == "delete"
          ? s.delete_row(row, {})
          : s.store(Record{{"renamed row " + std::to_string(row) + " at length", {}}}, row, {});
  if (res.outcome != StoreResult::Outcome::kStored) return fail(res.words);
  return 0;
}

int add(CsvSheet& s) {
  if (std::string why = s.open(kColumns, {}, 0); !why.empty()) return fail(why);
  const StoreResult res = s.store(Record{{"an added clerk", "9999"}}, 0, {});
  if (res.outcome != StoreResult::Outcome::kStored) return fail(res.words);
  // The row is stored; a log that could not be written is told, not failed.
  if (!res.words.empty()) std::fprintf(stderr, "%s\n", res.words.c_str());
  return res.words.empty() ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  CsvSheet s(std::string(argv[1]) + "/S.CSV");
  const std::string op = argv[2];
  if (op != "make")
    s.set_change_log({true, "kill", [] { return records::Moment{2026, 3, 4, 5, 6, 7}; }});
  if (op == "make") return make(s);
  if (op == "add") return add(s);
  if ((op == "edit" || op == "delete") && argc == 4) return change(s, op, std::atoi(argv[3]));
  if (op != "open") return 2;
  if (std::string why = s.open(kColumns, {}, 0); !why.empty()) return fail(why);
  std::printf("%d\n", s.rows());
  return 0;
}
