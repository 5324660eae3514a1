// What double-entry verification keeps: for each record a second clerk
// typed again, the digest of the record as it stood once verified, who
// and when, and each field the two entries differed in with the choice
// made. Kept beside the sheet, so verification stops and goes on another
// day and two verifiers never redo each other's work. A record whose
// cells no longer give its verification's digest counts as not verified.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "records/change_log.h"
#include "records/fields.h"
#include "records/figures.h"
#include "records/sheet_rows.h"

namespace records {

// Which entry of a field that differed was right: the stored one, the one
// the verifier typed, or neither (typed again from the paper).
enum class Choice { kFirst, kSecond, kNeither };
const char* choice_word(Choice c);  // "first", "second", "neither"

struct VerifiedField {
  std::string field;
  std::string first, second;  // the stored value and the verifier's, as the sheet stores them
  Choice choice = Choice::kFirst;
  std::string kept;  // the value stored in the end
};

struct Verification {
  int row = 0;
  std::string digest;  // record_digest of the row after the verification's store
  std::string verifier;
  std::string time;  // "YYYY-MM-DD HH:MM:SS"
  std::vector<VerifiedField> differences;
  uint64_t number = 0;  // where its lines begin in the file, or the table's id
};

// The SHA-256 of a record's field cells as the sheet stores them, by field
// index, the stamps left out, so a stamp that moves leaves it verified.
std::string record_digest(const std::vector<Field>& fields, const std::vector<std::string>& cells);

// A CSV sheet's verifications: its name with the extension replaced by
// .VER.CSV.
std::filesystem::path verify_path(const std::filesystem::path& sheet);
// A table's verification table: its name and "_xelo_verify".
std::string verify_table(const std::string& table);

// The latest verification of each row.
using Verifications = std::map<int, Verification>;

// The CSV lines of one verification, a line per field that differed, one
// line with the field empty when none did.
std::string verification_lines(uint64_t number, const Verification& v);
std::string verification_header();

// Reads the verifications kept for the sheet (none when nothing was kept
// yet). "" or why not.
std::string read_verifications(const SheetPlace& place, Verifications& out);

// Keeps v under the sheet's lock, flushed, unless the row was verified
// again since `known` (the number of the row's latest verification when
// the verifier opened it, 0 for none): then nothing is kept and the words
// say who verified it. Order: the sheet's change first, then this. "" or
// why not.
std::string keep_verification(const SheetPlace& place, Verification& v, uint64_t known);

// Whether the row's verification still holds for its cells.
bool still_verified(const std::vector<Field>& fields, const SheetRow& r, const Verifications& vs);

// The report's figures: records verified (their latest verification still
// holding) and not, and of the verified the fields compared, the
// differences and how they were resolved.
struct VerifyReport {
  long verified = 0, not_verified = 0;
  Figures figures;
};
VerifyReport verify_report(const std::vector<Field>& fields, const std::vector<SheetRow>& rows,
                           const Verifications& vs);
TextTable verify_report_table(const VerifyReport& r);

// The table's rows of verifications (verify_pg.cpp; a build without libpq
// refuses), and one kept.
std::string read_table_verifications(const SheetPlace& place, Verifications& out);
std::string keep_table_verification(const SheetPlace& place, Verification& v, uint64_t known);
// The statement making the verification table q (quoted), the values of a
// verification's row but its digest ($1 time, verifier, row, then the
// arrays fields, firsts, seconds, choices, kept), and the words refusing a
// row verified meanwhile.
std::string verify_create_sql(const std::string& q);
std::vector<std::string> verification_values(const Verification& v);
std::string verified_meanwhile_words(int row);

}  // namespace records
