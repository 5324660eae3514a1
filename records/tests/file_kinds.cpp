// The kinds of sheet the main test binary serves: rows in memory, and a
// CSV file in a directory of the case's own.
#include <filesystem>

#include "records/charset.h"
#include "records/csv.h"
#include "records/csv_sheet.h"
#include "records/tests/sheet_kinds.h"
#include "tests/support/temp_dir.h"

namespace records::testing {
namespace {

// Every sheet made here shares one set of rows, so a test can open two and have one see what the
// other stores.
class MemoryKind : public SheetKind {
 public:
  std::string name() const override { return "memory"; }
  bool other_cells() const override { return true; }
  void fill(const std::vector<Column>& columns, const Rows& records) override {
    // New rows instead of cleared ones: sheets made before this call keep the old set.
    rows_ = std::make_shared<Rows>();
    // Without records there is no heading either; the first store writes it.
    if (records.empty()) return;
    rows_->emplace_back();
    // Columns are placed by number, so a gap between them becomes an empty cell.
    for (const Column& c : columns) MemorySheet::put(rows_->front(), c.sheet_col, c.name);
    rows_->insert(rows_->end(), records.begin(), records.end());
  }
  std::unique_ptr<Sheet> sheet() override { return std::make_unique<MemorySheet>(rows_); }
  std::string at(int row, int col) override { return MemorySheet(rows_).at(row, col); }
  int rows() override { return static_cast<int>(rows_->size()); }

 private:
  std::shared_ptr<Rows> rows_ = std::make_shared<Rows>();
};

class CsvKind : public SheetKind {
 public:
  std::string name() const override { return "csv"; }
  bool other_cells() const override { return true; }
  void fill(const std::vector<Column>& columns, const Rows& records) override {
    // With no records the file stays away altogether, and a sheet then starts without one.
    std::filesystem::remove(path_);
    if (records.empty()) return;
    std::vector<std::string> names;
    for (const Column& c : columns) MemorySheet::put(names, c.sheet_col, to_utf8(c.name));
    std::string bytes = csv_record(names);
    // Each record is copied, because its cells are turned from code page 437 into UTF-8 for the
    // file while the caller's stay as they are.
    for (std::vector<std::string> r : records) {
      for (std::string& cell : r) cell = to_utf8(cell);
      bytes += csv_record(r);
    }
    test_support::write_file(path_, bytes);
  }
  std::unique_ptr<Sheet> sheet() override { return std::make_unique<CsvSheet>(path_); }
  std::string at(int row, int col) override {
    // The file is read anew on every call, so the answer is what was really written and not what a
    // sheet remembers.
    const std::vector<CsvRecord> recs = records();
    if (row < 1 || row > static_cast<int>(recs.size())) return "";
    const auto& cells = recs[static_cast<size_t>(row - 1)].cells;
    if (col < 1 || col > static_cast<int>(cells.size())) return "";
    return from_utf8(cells[static_cast<size_t>(col - 1)]);
  }
  int rows() override { return static_cast<int>(records().size()); }

 private:
  std::vector<CsvRecord> records() const {
    std::vector<CsvRecord> out;
    std::string why;
    // EXPECT and not ASSERT, since ASSERT returns without a value and would not compile in a
    // function that returns one.
    EXPECT_TRUE(read_csv(test_support::read_file(path_), out, why)) << why;
    return out;
  }
  // Must stay above the path, which is built from it: members are initialised in the order they
  // are declared.
  test_support::TempDir dir_{"csv_kind"};
  std::filesystem::path path_ = dir_ / "TEST.CSV";
};

}  // namespace

std::vector<KindMaker> sheet_kinds() {
  // Each call makes a new kind, with rows or a directory of its own.
  return {{"memory", [] { return std::make_unique<MemoryKind>(); }},
          {"csv", [] { return std::make_unique<CsvKind>(); }}};
}

}  // namespace records::testing
