// The CSV sheet: the header written with the first record, rows appended
// whole, what others stored read as it comes, uniqueness across clerks,
// a row edited with the rest kept byte for byte, and a failed write that
// leaves nothing of the row.
#include "records/csv_sheet.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>
#include <vector>

#include "host/lock_file.h"
#include "host/sheet_file.h"
#include "tests/support/temp_dir.h"

namespace records {
namespace {

using Outcome = StoreResult::Outcome;
using test_support::read_file;

// Most tests write a sheet's exact bytes, open a CsvSheet on it through the fixture, then store or
// refresh and compare the file or the held values with what is expected. The fields stand in sheet
// columns 1, 2 and 4, so column 3 belongs to none and shows what becomes of foreign cells. Only ID
// must be unique. A second CsvSheet, a direct write to the file or a FileLock on the sheet's lock
// path plays the other clerk.
const std::vector<Column> kColumns = {
    {"NAME", 1, ValueKind::kText, false},
    {"ID", 2, ValueKind::kInteger, true},
    {"WHEN", 4, ValueKind::kDate, false},
};

// In an edit, nullopt leaves the cell as it stands and "" empties it. In a new row both give an
// empty cell.
Record rec(std::optional<std::string> name, std::optional<std::string> id,
           std::optional<std::string> when = std::nullopt) {
  return Record{{std::move(name), std::move(id), std::move(when)}};
}

class CsvSheetTest : public ::testing::Test {
 protected:
  // An edit_row of 0 opens the sheet for new records; any other number names the row to edit.
  std::string open(CsvSheet& s, int edit_row = 0, const Lookups& l = {}) {
    return s.open(kColumns, l, edit_row);
  }
  std::string sheet() const { return read_file(path_); }
  // Must stay above path_, which is built from it, since members are initialised in the order they
  // are declared.
  test_support::TempDir dir_{"csv_sheet"};
  std::filesystem::path path_ = dir_ / "S.CSV";
};

TEST_F(CsvSheetTest, TheFirstStoreWritesTheFieldNamesAndEachNextARow) {
  CsvSheet s(path_);
  ASSERT_EQ(open(s), "");
  EXPECT_FALSE(std::filesystem::exists(path_)) << "nothing is written before a store";
  // Row 1 is kept for the field names even while there is no file.
  EXPECT_EQ(s.next_row(), 2);
  const StoreResult r = s.store(rec("Smith, J", "1", "2026-12-25"), 0, {});
  EXPECT_EQ(r.outcome, Outcome::kStored);
  EXPECT_EQ(r.row, 2);
  EXPECT_EQ(s.store(rec("caf\x82", "2"), 0, {}).row, 3);
  // Only the cell with a comma is quoted, column 3 is written empty, and the byte \x82 of the
  // record comes out as the UTF-8 pair C3 A9.
  EXPECT_EQ(sheet(), "NAME,ID,,WHEN\r\n\"Smith, J\",1,,2026-12-25\r\ncaf\xC3\xA9,2,,\r\n");
  EXPECT_EQ(s.next_row(), 4);
}

TEST_F(CsvSheetTest, AnExistingSheetMustHoldTheFieldNames) {
  // An empty message means the sheet was accepted. Columns without a field may hold anything,
  // which is why "NAME,ID" is refused for column D and not for C. Names must match in case as
  // well.
  const std::pair<std::string, std::string> cases[] = {
      {"NAME,ID,anything,WHEN,more\r\n", ""},
      {"\xEF\xBB\xBFNAME,ID,,WHEN\r\n", ""},
      {"", ""},
      {"NAME,ID\r\n",
       "S.CSV: its first row is not the field names of this image: column D is empty, not the "
       "field name WHEN"},
      {"NAME,Id,,WHEN\r\n",
       "S.CSV: its first row is not the field names of this image: column B holds \"Id\", not "
       "the field name ID"},
      {"NAME,ID,,WHEN\r\nx,\"1\"2\r\n",
       "S.CSV is not CSV: line 2: text after the closing quote of a cell"},
  };
  for (const auto& [text, want] : cases) {
    test_support::write_file(path_, text);
    CsvSheet s(path_);
    EXPECT_EQ(open(s), want) << text;
  }
}

// A first row of a sheet made elsewhere is quoted in a line, whatever it
// holds.
TEST_F(CsvSheetTest, AWrongFieldNameIsQuotedShortAndVisible) {
  // The name is cut after 60 characters with \xAF as the mark of the cut, so the escape sequence
  // behind the 9,000 letters never reaches the message.
  test_support::write_file(path_, "NAME," + std::string(9000, 'I') + "\x1B[2J,,WHEN\r\n");
  CsvSheet s(path_);
  EXPECT_EQ(open(s),
            "S.CSV: its first row is not the field names of this image: column B holds \"" +
                std::string(60, 'I') + "\xAF\", not the field name ID");
  // Within the 60 characters the escape byte is spelled out as \x1b, so a terminal shows it and
  // does not act on it.
  test_support::write_file(path_, "NAME,\x1B[2J,,WHEN\r\n");
  EXPECT_EQ(open(s),
            "S.CSV: its first row is not the field names of this image: column B holds "
            "\"\\x1b[2J\", not the field name ID");
}

TEST_F(CsvSheetTest, UniqueValuesAcrossClerks) {
  test_support::write_file(path_, "NAME,ID,,WHEN\r\na,5\r\n");
  // Both are opened before either stores, so each starts with the same view of the sheet.
  CsvSheet one(path_), two(path_);
  ASSERT_EQ(open(one), "");
  ASSERT_EQ(open(two), "");
  EXPECT_TRUE(one.held(1, "5.0", 0)) << "compared as numbers";
  EXPECT_FALSE(one.held(1, "6", 0));
  ASSERT_EQ(one.store(rec("b", "6"), 0, {}).outcome, Outcome::kStored);
  EXPECT_FALSE(two.held(1, "6", 0)) << "not read yet";
  const StoreResult r = two.store(rec("c", "6"), 0, {});
  // store reads what others have added before it checks, so the 6 that held() did not know of is
  // found in time.
  EXPECT_EQ(r.outcome, Outcome::kTaken);
  // Counts from 0 within kColumns: 1 is ID, although ID is sheet column 2.
  EXPECT_EQ(r.column, 1);
  EXPECT_TRUE(two.held(1, "6", 0)) << "read at the store";
  EXPECT_EQ(two.store(rec("c", "7"), 0, {}).row, 4);
  EXPECT_EQ(one.refresh(), "");
  EXPECT_TRUE(one.held(1, "7", 0));
  EXPECT_EQ(one.store(rec("d", ""), 0, {}).row, 5) << "an empty value is not checked";
  // The short row "a,5" stays as it was; only new rows are written out to the column of WHEN.
  EXPECT_EQ(sheet(), "NAME,ID,,WHEN\r\na,5\r\nb,6,,\r\nc,7,,\r\nd,,,\r\n");
}

TEST_F(CsvSheetTest, ALastLineWithoutItsLineEndIsWholeAndEndedFirst) {
  // What is added is just what the last line lacks: both bytes, the line feed alone, or nothing. A
  // sheet with bare line feeds keeps them, while the new row ends in \r\n.
  const std::pair<std::string, std::string> cases[] = {
      {"NAME,ID,,WHEN\r\na,1", "NAME,ID,,WHEN\r\na,1\r\nb,2,,\r\n"},
      {"NAME,ID,,WHEN\r\na,1\r", "NAME,ID,,WHEN\r\na,1\r\nb,2,,\r\n"},
      {"NAME,ID,,WHEN\na,1\n", "NAME,ID,,WHEN\na,1\nb,2,,\r\n"},
  };
  for (const auto& [text, want] : cases) {
    test_support::write_file(path_, text);
    CsvSheet s(path_);
    ASSERT_EQ(open(s), "");
    EXPECT_TRUE(s.held(1, "1", 0));
    EXPECT_EQ(s.store(rec("b", "2"), 0, {}).row, 3);
    EXPECT_EQ(sheet(), want);
    // The value in the line that had no line end still counts as held.
    EXPECT_EQ(s.store(rec("c", "1"), 0, {}).outcome, Outcome::kTaken);
    CsvSheet again(path_);
    ASSERT_EQ(open(again), "");
    // Field names, a and b make three, so rows() includes the first row, and the refused store
    // added nothing.
    EXPECT_EQ(again.rows(), 3);
  }
}

TEST_F(CsvSheetTest, AnEditReplacesItsRowAndKeepsTheRest) {
  const std::string head = "NAME,ID,keep me,WHEN,\"x,y\"\r\n";
  const std::string row2 = "\"old\",3,\xE2\x82\xAC,2026-01-02,tail\r\n";
  // The rest mixes line ends, has a line break inside quotes and ends without one, so any
  // rewriting of it would show in the bytes.
  const std::string rest = "b,4\n\"multi\r\nline\",5\r\nlast,6";
  test_support::write_file(path_, head + row2 + rest);
  CsvSheet s(path_);
  ASSERT_EQ(open(s, 2), "");
  // The values come in the order of kColumns, without the foreign cell in column 3.
  EXPECT_EQ(s.edit_values(), (std::vector<std::string>{"old", "3", "2026-01-02"}));
  EXPECT_FALSE(s.held(1, "3", 2)) << "the row being edited does not count";
  // Another row holds the 4, so it is refused even in an edit.
  EXPECT_EQ(s.store(rec("new", "4"), 2, {}).outcome, Outcome::kTaken);
  const StoreResult r = s.store(rec("new", "3", std::nullopt), 2, {});
  EXPECT_EQ(r.outcome, Outcome::kStored);
  EXPECT_EQ(r.row, 2);
  EXPECT_EQ(sheet(), head + "new,3,\xE2\x82\xAC,2026-01-02,tail\r\n" + rest);

  CsvSheet last(path_);
  // Rows are records, not lines: "multi" spans two lines but is row 4 alone, which makes "last"
  // row 5.
  ASSERT_EQ(open(last, 5), "");
  ASSERT_EQ(last.store(rec("end", "6", "2027-01-01"), 5, {}).outcome, Outcome::kStored);
  // The row had two cells and grows to reach column 4, with an empty third cell between. It still
  // has no line end, as before.
  EXPECT_EQ(
      sheet(),
      head + "new,3,\xE2\x82\xAC,2026-01-02,tail\r\nb,4\n\"multi\r\nline\",5\r\nend,6,,2027-01-01");
}

// Only the cells an edit changes are written in this program's form; every
// other keeps its bytes, however the sheet's maker wrote them.
TEST_F(CsvSheetTest, AnEditWritesOnlyTheCellsItChanges) {
  const std::string head = "NAME,ID,,WHEN,\r\n";
  // Written as another program might: quotes that are not needed, 5.0 for a whole number, a date
  // with slashes. Any cell written anew would look different.
  const std::string row2 = "\"007\",5.0,\"x\"\"y\",1/2/1988,\"tail\"";
  struct Case {
    Record record;
    std::string row;  // row 2 as it stands after the store
  };
  // The first two cases must leave every byte alone, whether the record gives no values or the
  // same ones. In the last, "" empties WHEN, and "a,b" gets quotes for its comma.
  const Case cases[] = {
      {rec(std::nullopt, std::nullopt, std::nullopt), row2},
      {rec("007", "5.0", "1/2/1988"), row2},  // the values as they stood
      {rec("8", std::nullopt, std::nullopt), "8,5.0,\"x\"\"y\",1/2/1988,\"tail\""},
      {rec(std::nullopt, "6", "1988-01-03"), "\"007\",6,\"x\"\"y\",1988-01-03,\"tail\""},
      {rec("a,b", std::nullopt, ""), "\"a,b\",5.0,\"x\"\"y\",,\"tail\""},
  };
  for (const Case& c : cases) {
    test_support::write_file(path_, head + row2 + "\r\nb,4\r\n");
    CsvSheet s(path_);
    ASSERT_EQ(open(s, 2), "");
    ASSERT_EQ(s.store(c.record, 2, {}).outcome, Outcome::kStored) << c.row;
    EXPECT_EQ(sheet(), head + c.row + "\r\nb,4\r\n");
  }
}

TEST_F(CsvSheetTest, RowsThatCannotBeEdited) {
  test_support::write_file(path_, "NAME,ID,,WHEN\r\na,1\r\n");
  CsvSheet one(path_), three(path_), missing(dir_ / "NONE.CSV");
  EXPECT_EQ(open(one, 1), "row 1 of S.CSV holds the field names, not a record");
  // Row 3 is where a new record would go, but an edit needs a row that is already there.
  EXPECT_EQ(open(three, 3), "S.CSV has no row 3: its last row is 2");
  EXPECT_EQ(open(missing, 2), "NONE.CSV does not exist, so it has no row 2");
}

TEST_F(CsvSheetTest, AReplacedSheetIsReadAgain) {
  test_support::write_file(path_, "NAME,ID,,WHEN\r\na,1\r\nb,2\r\n");
  CsvSheet s(path_);
  ASSERT_EQ(open(s), "");
  // The new text is exactly as long as the old, so the length of the file cannot give the change
  // away.
  ASSERT_EQ(host::replace_beside(path_, "NAME,ID,,WHEN\r\nb,2\r\nc,3\r\n"), 0);
  ASSERT_EQ(s.refresh(), "");
  // The 1 was only in the old file; what was read from it must be dropped, not added to.
  EXPECT_FALSE(s.held(1, "1", 0));
  EXPECT_TRUE(s.held(1, "3", 0));
  EXPECT_EQ(s.next_row(), 4);
}

// A clerk who only reads a sheet nobody has stored into makes no lock file.
TEST_F(CsvSheetTest, ReadingMakesNoLockFile) {
  test_support::write_file(path_, "NAME,ID,,WHEN\r\nSmith,1,,\r\n");
  CsvSheet s(path_);
  ASSERT_EQ(open(s), "");
  EXPECT_EQ(s.refresh(), "");
  EXPECT_TRUE(s.held(1, "1", 0));
  EXPECT_FALSE(std::filesystem::exists(CsvSheet::lock_path(path_)));
}

// Without the lock (another clerk's store under way) a row not yet ended
// is left for a later read, not taken cut.
TEST_F(CsvSheetTest, ARowBeingWrittenIsLeftForLater) {
  test_support::write_file(path_, "NAME,ID,,WHEN\r\na,1\r\n");
  CsvSheet s(path_);
  ASSERT_EQ(open(s), "");
  host::FileLock other;
  ASSERT_EQ(other.take(CsvSheet::lock_path(path_), false), 0);
  // The row stops after a 2 that may be the start of a longer number. While the lock is held
  // elsewhere, a missing line end means the row may still be growing.
  test_support::write_file(path_, read_file(path_) + "\"two\r\nlines\",2");
  ASSERT_EQ(s.refresh(), "");
  EXPECT_FALSE(s.held(1, "2", 0));
  EXPECT_EQ(s.next_row(), 3);
  // The row is completed to 22, so taking the 2 earlier would have held a value that was never
  // stored. The row after it is broken.
  test_support::write_file(path_, read_file(path_) + "2\r\nx\"y,3\r\n");
  other.release();
  EXPECT_EQ(s.refresh(),
            "S.CSV is not CSV: line 5: a quote inside a cell that does not begin with one")
      << "the line counted from the row's start";
  EXPECT_TRUE(s.held(1, "22", 0)) << "the row before the fault is read";
  // The fault is mended in place; the sheet can go on after a failed refresh without being opened
  // again.
  test_support::write_file(path_, "NAME,ID,,WHEN\r\na,1\r\n\"two\r\nlines\",22\r\nxy,3\r\n");
  ASSERT_EQ(s.refresh(), "");
  EXPECT_TRUE(s.held(1, "3", 0));
  EXPECT_EQ(s.next_row(), 5) << "no row counted twice";
}

TEST_F(CsvSheetTest, CellsAndRangesAreKept) {
  test_support::write_file(path_, "NAME,ID,,WHEN,Paris\r\na,1,,,Oslo\r\nb,2,,,5.0\r\n");
  Lookups l;
  // Column first, then row: {5, 3} is the fifth cell of row 3, and {5, 9} lies below the last row
  // and reads as empty.
  l.cells = {{5, 3}, {5, 9}, {1, 1}};
  // The same three cells twice, compared once as text and once as numbers; only as a number does 5
  // match the 5.0.
  l.ranges = {{CellRange{{5, 1}, {5, 3}}, ValueKind::kText},
              {CellRange{{5, 1}, {5, 3}}, ValueKind::kNumber}};
  CsvSheet s(path_);
  ASSERT_EQ(open(s, 0, l), "");
  EXPECT_EQ(s.cell({5, 3}), "5.0");
  EXPECT_EQ(s.cell({5, 9}), "");
  EXPECT_EQ(s.cell({1, 1}), "NAME");
  // Paris stands in row 1, so a range that covers the field names searches them too.
  EXPECT_TRUE(s.in_range(l.ranges[0].cells, ValueKind::kText, "Paris"));
  EXPECT_FALSE(s.in_range(l.ranges[0].cells, ValueKind::kText, "Rome"));
  EXPECT_TRUE(s.in_range(l.ranges[1].cells, ValueKind::kNumber, "5"));
  // This record takes row 4, so the Rome added next falls in row 5, below the range's last row, 3.
  ASSERT_EQ(s.store(rec("c", "3"), 0, {}).row, 4);
  test_support::write_file(path_, read_file(path_) + "d,4,,,Rome\r\n");
  ASSERT_EQ(s.refresh(), "");
  EXPECT_FALSE(s.in_range(l.ranges[0].cells, ValueKind::kText, "Rome")) << "row 5 is outside";
}

// The file-size limit makes the kernel take only part of the row, as a
// full disk does.
TEST_F(CsvSheetTest, AFailedWriteLeavesNothingOfTheRow) {
  test_support::write_file(path_, "NAME,ID,,WHEN\r\na,1\r\n");
  CsvSheet s(path_);
  ASSERT_EQ(open(s), "");
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // By default this signal ends the process; ignored, it lets the write return an error that store
  // can report.
  auto* handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit r = old;
  // Room for four bytes more than the sheet holds, so the row can be begun but not finished.
  r.rlim_cur = read_file(path_).size() + 4;
  setrlimit(RLIMIT_FSIZE, &r);
  const StoreResult bad = s.store(rec("a longer name", "2"), 0, {});
  // The limit holds for the whole process, so it is lifted before the checks, which may have to
  // write themselves.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, handler);
  EXPECT_EQ(bad.outcome, Outcome::kFailed);
  EXPECT_EQ(
      bad.words,
      "The record could not be written to S.CSV (No space left on device); nothing of it was kept");
  // The part of the row that fitted has been taken off again.
  EXPECT_EQ(sheet(), "NAME,ID,,WHEN\r\na,1\r\n");
  // The same object can store again: the failed row took no number, and its 2 does not count as
  // held.
  EXPECT_EQ(s.store(rec("a longer name", "2"), 0, {}).row, 3);
}

TEST_F(CsvSheetTest, AStoreSaysWhenItWaits) {
  CsvSheet s(path_);
  ASSERT_EQ(open(s), "");
  host::FileLock other;
  ASSERT_EQ(other.take(CsvSheet::lock_path(path_), false), 0);
  std::vector<bool> told;
  // The callback is told true when the wait begins and false when it is over. Letting go of the
  // lock inside it is what allows the store to finish, since this one thread plays both clerks.
  const StoreResult r = s.store(rec("a", "1"), 0, {.clerk = [&](bool waiting) {
                                  told.push_back(waiting);
                                  if (waiting) other.release();  // the other clerk's store ends
                                }});
  EXPECT_EQ(r.outcome, Outcome::kStored);
  EXPECT_EQ(told, (std::vector<bool>{true, false}));
  EXPECT_EQ(CsvSheet::lock_path(path_).filename(), "S.CSV.lock");
}

}  // namespace
}  // namespace records
