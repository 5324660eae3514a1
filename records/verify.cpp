/*
 * Keeps verifications in a CSV file beside the sheet, or hands them to the table functions when
 * the place is a connection string. Storing a verification appends lines under the sheet's lock
 * after checking that no newer one exists for the row, and reading parses the whole file and
 * leaves the latest of each row. A verification's number is the offset where its lines begin,
 * which orders verifications and ties the lines of one together. Reports then recompute each row's
 * digest and count just the verifications that still match.
 */
#include "records/verify.h"

#include <cerrno>
#include <cstring>

#include "host/host_files.h"
#include "host/lock_file.h"
#include "host/sheet_file.h"
#include "records/compare.h"
#include "records/csv.h"
#include "records/csv_sheet.h"
#include "records/sha256.h"
#include "records/sheets.h"

namespace records {
namespace {

namespace fs = std::filesystem;
constexpr size_t kMaxVerifyFile = size_t{1} << 31;

bool parse_choice(const std::string& w, Choice& c) {
  // Comparing with choice_word keeps reading and writing on the same words. c is left alone when
  // none matches.
  for (const Choice each : {Choice::kFirst, Choice::kSecond, Choice::kNeither})
    if (w == choice_word(each)) return c = each, true;
  return false;
}

bool parse_number(const std::string& s, uint64_t& out) {
  // Nineteen digits always fit in 64 bits, so stoull cannot throw after this check.
  if (s.empty() || s.size() > 19 || s.find_first_not_of("0123456789") != std::string::npos)
    return false;
  out = std::stoull(s);
  return true;
}

// The verifications of the file's text, each row's latest kept. false at a
// line that is none.
bool parse_verifications(std::string_view text, Verifications& out, std::string& why) {
  std::vector<CsvRecord> recs;
  if (!read_csv(text, recs, why)) return false;
  // Record 0 is the header and is skipped. An empty file has no records and gives no
  // verifications.
  for (size_t i = 1; i < recs.size(); ++i) {
    const auto& c = recs[i].cells;
    uint64_t number = 0, row = 0;
    // The limit on the row keeps the casts to int below in range.
    if (c.size() < 10 || !parse_number(c[0], number) || !parse_number(c[3], row) || row > 1 << 30)
      return why = "line " + std::to_string(recs[i].line) + " is no verification", false;
    // A row seen for the first time gets an empty entry here, with row and number 0.
    Verification& v = out[static_cast<int>(row)];
    if (v.number > number) continue;  // an older one of the row
    // A higher number starts the row's verification afresh and drops the older differences. A line
    // with the number already held belongs to the same verification and just adds its difference
    // below.
    if (v.number < number || v.row == 0)
      v = Verification{static_cast<int>(row), c[4], c[2], c[1], {}, number};
    // An empty field name marks a verification without differences, so the line has nothing more
    // to add.
    if (c[5].empty()) continue;
    VerifiedField f{c[5], c[6], c[7], Choice::kFirst, c[9]};
    if (!parse_choice(c[8], f.choice))
      return why = "line " + std::to_string(recs[i].line) + " names no choice", false;
    v.differences.push_back(std::move(f));
  }
  return true;
}

std::string read_file_verifications(const fs::path& p, Verifications& out) {
  // No file means that nothing was kept yet, which is no error.
  if (!host::host_file_exists(p)) return "";
  std::string text;
  if (std::string err = host::read_host_file(p, text, kMaxVerifyFile); !err.empty())
    return p.filename().string() + ": " + err;
  std::string why;
  if (!parse_verifications(text, out, why)) return p.filename().string() + ": " + why;
  return "";
}

std::string keep_in_file(const fs::path& sheet, Verification& v, uint64_t known) {
  const fs::path p = verify_path(sheet);
  const std::string shown = p.filename().string();
  const auto failed = [&](const char* what, int err) {
    return std::string(what) + " " + shown + " (" + std::strerror(err) + ")";
  };
  host::FileLock lock;
  const fs::path lp = CsvSheet::lock_path(sheet);
  // The lock is taken before the file is read, so the check for a newer verification and the
  // append see the same file among all who take this lock.
  if (const int err = lock.take(lp, true); err != 0)
    return failed("cannot lock the sheet for", err);
  host::SheetFile f;
  bool made = false;
  if (const int err = f.open_own(p, made); err != 0) {
    if (*f.not_regular()) return "cannot write " + shown + ": is " + f.not_regular();
    return failed("cannot open", err);
  }
  host::HostFileId id;
  uint64_t size = 0;
  if (const int err = f.stat(id, size); err != 0) return failed("cannot read", err);
  std::string text(size, '\0');
  // A short read fails as an I/O error, since parsing part of the file could miss the row's latest
  // verification.
  if (size > 0 && f.read_at(0, text.data(), size) != static_cast<long>(size))
    return failed("cannot read", EIO);
  Verifications held;
  std::string why;
  if (!parse_verifications(text, held, why)) return shown + ": " + why;
  // Equal numbers pass, as the verifier had seen that verification. With known 0, any verification
  // held for the row refuses this one, because the header before it makes its number greater than
  // 0.
  if (const auto it = held.find(v.row); it != held.end() && it->second.number > known)
    return "row " + std::to_string(v.row) + " was verified meanwhile, by " + it->second.verifier +
           " at " + it->second.time + ": nothing is stored";
  std::string bytes = size == 0 ? verification_header() : "";
  // The number is the offset of the first new line, past the header if this call writes one. If
  // the header takes 70 bytes, the first verification is 70, and after 130 bytes of lines the next
  // is 200. Appending makes the numbers rise.
  v.number = size + bytes.size();
  bytes += verification_lines(v.number, v);
  if (const int err = f.append(bytes, size); err != 0) return failed("cannot write", err);
  return "";
}

}  // namespace

const char* choice_word(Choice c) {
  switch (c) {
    case Choice::kFirst:
      return "first";
    case Choice::kSecond:
      return "second";
    case Choice::kNeither:
      return "neither";
  }
  return "";
}

// Cells A1 and 5 are hashed as 2:A11:5, but A and 15 as 1:A2:15. An empty cell still adds 0: to
// the hash, so it differs from a cell that is missing at the end.
std::string record_digest(const std::vector<Field>& fields, const std::vector<std::string>& cells) {
  Sha256 s;
  for (size_t i = 0; i < fields.size() && i < cells.size(); ++i) {
    if (fields[i].stamp != 0) continue;
    // Each cell after its length, so no two records run together alike.
    s.add(std::to_string(cells[i].size()) + ":");
    s.add(cells[i]);
  }
  return hex_digest(s.finish());
}

fs::path verify_path(const fs::path& sheet) {
  fs::path p = sheet;
  p.replace_extension(".VER.CSV");
  return p;
}

std::string verify_table(const std::string& table) {
  return table + "_xelo_verify";
}

std::string verification_header() {
  return csv_record({"verification", "time", "verifier", "row", "digest", "field", "first",
                     "second", "choice", "kept"});
}

std::string verification_lines(uint64_t number, const Verification& v) {
  const std::vector<std::string> head{std::to_string(number), v.time, v.verifier,
                                      std::to_string(v.row), v.digest};
  std::string out;
  const auto line = [&](const std::vector<std::string>& tail) {
    std::vector<std::string> cells = head;
    cells.insert(cells.end(), tail.begin(), tail.end());
    out += csv_record(cells);
  };
  // Five empty cells bring the line to the ten that the parser demands.
  if (v.differences.empty()) line({"", "", "", "", ""});
  for (const VerifiedField& f : v.differences)
    line({f.field, f.first, f.second, choice_word(f.choice), f.kept});
  return out;
}

std::string read_verifications(const SheetPlace& place, Verifications& out) {
  // Parsing merges into what out already holds, so entries of an earlier read would otherwise
  // compete with this file's numbers.
  out.clear();
  if (is_connection_string(place.sheet)) return read_table_verifications(place, out);
  return read_file_verifications(verify_path(place.sheet), out);
}

std::string keep_verification(const SheetPlace& place, Verification& v, uint64_t known) {
  if (is_connection_string(place.sheet)) return keep_table_verification(place, v, known);
  return keep_in_file(place.sheet, v, known);
}

// A row without a verification gives false. The digest is computed from the present cells on each
// call, so a cell changed and then set back makes the verification hold again.
bool still_verified(const std::vector<Field>& fields, const SheetRow& r, const Verifications& vs) {
  const auto it = vs.find(r.row);
  return it != vs.end() && it->second.digest == record_digest(fields, r.cells);
}

VerifyReport verify_report(const std::vector<Field>& fields, const std::vector<SheetRow>& rows,
                           const Verifications& vs) {
  VerifyReport out;
  long typed = 0;
  for (const Field& f : fields)
    if (f.typed()) out.figures.per_field.push_back({f.name, 0}), ++typed;
  for (const SheetRow& r : rows) {
    // Rows that hold no record, such as deleted ones, count neither as verified nor as not
    // verified.
    if (!holds_record(r)) continue;
    if (!still_verified(fields, r, vs)) {
      ++out.not_verified;
      continue;
    }
    ++out.verified;
    // Each verified record adds all typed fields, with or without differences: 2 records of 2
    // typed fields make 4.
    out.figures.fields += typed;
    // at() cannot throw, since still_verified has just found the row in vs.
    for (const VerifiedField& d : vs.at(r.row).differences) {
      ++out.figures.differences;
      // A difference whose field name is not among the typed fields still counts in the totals,
      // but in no field's own figure.
      for (auto& [name, n] : out.figures.per_field)
        if (name == d.field) ++n;
      // One of three counters is picked by reference, so together they add up to the differences.
      long& resolved = d.choice == Choice::kFirst    ? out.figures.first_right
                       : d.choice == Choice::kSecond ? out.figures.second_right
                                                     : out.figures.both_wrong;
      ++resolved;
    }
  }
  // The figures' record count covers verified records alone, the same ones that the fields and
  // differences were taken from.
  out.figures.records = out.verified;
  return out;
}

TextTable verify_report_table(const VerifyReport& r) {
  return figures_table(r.figures,
                       {{"records verified", r.verified}, {"records not verified", r.not_verified}},
                       true);
}

}  // namespace records
