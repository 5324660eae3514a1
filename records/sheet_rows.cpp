/*
 * Reads a whole sheet into SheetRow records, from a database table or a CSV file as the place's
 * text decides. The CSV way opens the file, takes its lock if there is one, feeds the bytes in
 * chunks to CsvReader, and builds a row from each record its sink gets. Every reader returns ""
 * for success and a message otherwise, so rows left in out count only when the result is empty.
 */
#include "records/sheet_rows.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "host/host_files.h"
#include "host/lock_file.h"
#include "host/sheet_file.h"
#include "records/charset.h"
#include "records/csv.h"
#include "records/csv_sheet.h"
#include "records/sheets.h"

namespace records {
namespace {

namespace fs = std::filesystem;
constexpr size_t kChunk = 1 << 18;

// Names the first column that differs. A header too short for a column counts as holding "" there.
std::string header_problem(const std::string& shown, const std::vector<std::string>& header,
                           const std::vector<Column>& columns) {
  for (const Column& c : columns) {
    const size_t i = static_cast<size_t>(c.sheet_col - 1);
    const std::string held = i < header.size() ? header[i] : "";
    if (held == to_utf8(c.name)) continue;
    return shown + ": its first row is not the field names of this image: column " +
           std::to_string(c.sheet_col) + " holds \"" + outside_utf8(held) + "\", not " + c.name;
  }
  return "";
}

std::string read_csv_rows(const fs::path& path, const std::vector<Column>& columns,
                          std::vector<SheetRow>& out) {
  const std::string shown = path.filename().string();
  const auto failed = [&](const char* what, int err) {
    return std::string(what) + " " + shown + ": " + std::strerror(err);
  };
  host::SheetFile f;
  // No such file is a sheet without rows, not an error. EROFS does not stop the read, which writes
  // nothing to the sheet.
  if (const int err = f.open(path, false); err != 0) {
    if (err == ENOENT) return "";
    if (*f.not_regular()) return shown + ": is " + f.not_regular() + ", not a regular file";
    if (err != EROFS) return failed("cannot read", err);
  }
  host::FileLock lock;
  const fs::path lp = CsvSheet::lock_path(path);
  if (host::host_file_exists(lp))
    if (const int err = lock.take(lp, true); err != 0) return failed("cannot lock", err);
  host::HostFileId id;
  uint64_t size = 0;
  // The size is taken after the lock, so it belongs to the same state of the file as the bytes
  // read below.
  if (const int err = f.stat(id, size); err != 0) return failed("cannot read", err);
  CsvReader reader;
  std::string problem;
  const CsvReader::Sink sink = [&](const CsvRecord& rec) {
    // After a wrong header the later records are passed over, but still parsed: a CSV error among
    // them is reported instead.
    if (!problem.empty()) return;
    // The header's empty entry in out keeps this count right: with it alone there, the next record
    // is row 2.
    const int row = static_cast<int>(out.size()) + 1;
    if (row == 1) {
      problem = header_problem(shown, rec.cells, columns);
      out.push_back({});
      return;
    }
    SheetRow r{row, {}};
    for (const Column& c : columns) {
      const size_t i = static_cast<size_t>(c.sheet_col - 1);
      r.cells.push_back(i < rec.cells.size() ? rec.cells[i] : "");
    }
    out.push_back(std::move(r));
  };
  std::string buf(kChunk, '\0');
  for (uint64_t at = 0; at < size;) {
    // With 300000 bytes the first read asks for 262144 and the second for 37856. A short read just
    // moves at by less.
    const long n = f.read_at(at, buf.data(), std::min<uint64_t>(kChunk, size - at));
    if (n < 0) return failed("cannot read", static_cast<int>(-n));
    // The file ended before the size found above; what came is parsed as it is.
    if (n == 0) break;
    if (!reader.feed(std::string_view(buf.data(), static_cast<size_t>(n)), sink))
      return shown + ": " + reader.error();
    at += static_cast<uint64_t>(n);
  }
  if (!reader.finish(sink)) return shown + ": " + reader.error();
  if (!out.empty()) out.erase(out.begin());  // the field names
  return problem;
}

}  // namespace

bool holds_record(const SheetRow& r) {
  for (const std::string& c : r.cells)
    if (!c.empty()) return true;
  return false;
}

std::string read_sheet_rows(const SheetPlace& place, const std::vector<Column>& columns,
                            std::vector<SheetRow>& out) {
  out.clear();
  if (is_connection_string(place.sheet)) return read_table_rows(place, columns, out);
  return read_csv_rows(place.sheet, columns, out);
}

std::string place_name(const SheetPlace& place) {
  if (is_connection_string(place.sheet)) return "the table " + place.table;
  return fs::path(place.sheet).filename().string();
}

}  // namespace records
