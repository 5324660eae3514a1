// Another clerk's change between the open and the store, the delete that
// keeps every row number and every cell no field fills, and the change
// log written before the sheet changes.
#include "records/change_log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "records/csv_sheet.h"
#include "tests/support/temp_dir.h"

namespace records {
namespace {

using Outcome = StoreResult::Outcome;
using test_support::read_file;
using test_support::write_file;

// ID is the unique one, which the delete tests use: a deleted row must give its value free again.
const std::vector<Column> kColumns = {
    {"NAME", 1, ValueKind::kText, false},
    {"ID", 2, ValueKind::kInteger, true},
};
// Column C is no field's: a clerk's note, and the cell a bound reads.
constexpr char kSheet[] =
    "NAME,ID,NOTE\r\n"
    "ann,1,limit\r\n"
    "bob,2,see me\r\n"
    "cy,3,\r\n";

// With nullopt for the ID a test stores the name alone, and the log then has a line for NAME only.
Record rec(std::optional<std::string> name, std::optional<std::string> id) {
  return Record{{std::move(name), std::move(id)}};
}

// The clock stands still, so a whole log can be compared as text; this moment is written
// 2026-03-04 05:06:07.
ChangeLogSetting logging(const std::string& clerk) {
  return {true, clerk, [] { return Moment{2026, 3, 4, 5, 6, 7}; }};
}

// Each test gets its own directory and a fresh sheet. dir_ must stay declared before the two
// paths, which are built from it.
class ChangeLogTest : public ::testing::Test {
 protected:
  void SetUp() override { write_file(path_, kSheet); }
  // A clerk with row `row` opened.
  std::unique_ptr<CsvSheet> clerk(int row, const std::string& name = "ann") {
    auto s = std::make_unique<CsvSheet>(path_);
    s->set_change_log(logging(name));
    // EXPECT, not ASSERT, because an ASSERT can leave only a function that returns void.
    EXPECT_EQ(s->open(kColumns, {}, row), "");
    return s;
  }
  std::string sheet() const { return read_file(path_); }
  // A log never written reads as "", so a test can compare before and after without asking whether
  // there is one.
  std::string log() const { return std::filesystem::exists(log_path_) ? read_file(log_path_) : ""; }
  test_support::TempDir dir_{"change_log"};
  std::filesystem::path path_ = dir_ / "S.CSV";
  std::filesystem::path log_path_ = dir_ / "S.LOG.CSV";
};

TEST_F(ChangeLogTest, TheLogIsTheSheetsNameWithItsExtensionReplaced) {
  EXPECT_EQ(change_log_path("/d/ORDERS.CSV"), "/d/ORDERS.LOG.CSV");
  // A name without an extension has nothing to replace, so the ending is added to it.
  EXPECT_EQ(change_log_path("orders"), "orders.LOG.CSV");
}

// Whatever the first clerk did to the row, the second's edit or delete of
// it stores nothing, and says which row another clerk changed.
TEST_F(ChangeLogTest, AStoreOverARowAnotherClerkChangedIsRefused) {
  struct Case {
    bool first_deletes, second_deletes;
    const char* words;
  };
  const Case cases[] = {
      {false, false, "Not stored: another clerk changed row 3 of S.CSV since it was opened."},
      {false, true, "Not stored: another clerk changed row 3 of S.CSV since it was opened."},
      {true, false, "Not stored: another clerk deleted row 3 of S.CSV since it was opened."},
      {true, true, "Not stored: another clerk deleted row 3 of S.CSV since it was opened."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first_deletes) + std::to_string(c.second_deletes));
    // The first clerk's change really lands in each case, so the sheet and the log start over
    // every time.
    write_file(path_, kSheet);
    std::filesystem::remove(log_path_);
    // Both clerks must have row 3 open before either stores: the second's picture of the row is
    // then the old one.
    auto first = clerk(3, "ann");
    auto second = clerk(3, "bob");
    const StoreResult done = c.first_deletes ? first->delete_row(3, {})
                                             : first->store(rec("bobby", std::nullopt), 3, {});
    ASSERT_EQ(done.outcome, Outcome::kStored) << done.words;
    // Taken between the two stores, so the comparisons below show what the second one did and
    // nothing of the first.
    const std::string sheet_then = sheet(), log_then = log();
    const StoreResult r = c.second_deletes ? second->delete_row(3, {})
                                           : second->store(rec("robert", std::nullopt), 3, {});
    EXPECT_EQ(r.outcome, Outcome::kChanged);
    EXPECT_EQ(r.row, 3);
    EXPECT_EQ(r.words, c.words);
    EXPECT_EQ(sheet(), sheet_then);
    EXPECT_EQ(log(), log_then) << "nothing is logged for a change refused";
    // Read again, the row as it stands now can be stored over.
    if (!c.first_deletes) {
      // Reloading takes the row as the first clerk left it for the new starting point, so the very
      // store refused above now goes through.
      EXPECT_EQ(second->reload_edit_row(), "");
      EXPECT_EQ(second->edit_values()[0], "bobby");
      EXPECT_EQ(second->store(rec("robert", std::nullopt), 3, {}).outcome, Outcome::kStored);
    } else {
      EXPECT_EQ(second->reload_edit_row(), "Row 3 of S.CSV was deleted.");
    }
  }
}

// The file mine opened has changed twice by its store, a longer name in row 4 and a new row 5, but
// row 3 reads as before. The test holds the comparison to the row opened rather than to the whole
// file.
TEST_F(ChangeLogTest, AnAppendedRowOrAnotherRowsEditIsNoChangeOfTheRowOpened) {
  auto mine = clerk(3);
  auto other = clerk(4, "bob");
  ASSERT_EQ(other->store(rec("cyril", std::nullopt), 4, {}).outcome, Outcome::kStored);
  CsvSheet adder(path_);
  ASSERT_EQ(adder.open(kColumns, {}, 0), "");
  ASSERT_EQ(adder.store(rec("dee", "4"), 0, {}).outcome, Outcome::kStored);
  EXPECT_EQ(mine->store(rec("robert", std::nullopt), 3, {}).outcome, Outcome::kStored);
}

// The row stays, so no row number moves; the cells no field fills stay.
TEST_F(ChangeLogTest, ADeleteEmptiesTheFieldCellsOnly) {
  // The clerk is a temporary, gone at the end of the statement, so the next one opens the sheet
  // with row 2 already emptied.
  ASSERT_EQ(clerk(2)->delete_row(2, {}).outcome, Outcome::kStored);
  ASSERT_EQ(clerk(3)->delete_row(3, {}).outcome, Outcome::kStored);
  EXPECT_EQ(sheet(),
            "NAME,ID,NOTE\r\n"
            ",,limit\r\n"
            ",,see me\r\n"
            "cy,3,\r\n");
  CsvSheet s(path_);
  Lookups bound_cell;
  // A CellRef is column, then row: {3, 2} is C2, the note beside the deleted ann.
  bound_cell.cells = {{3, 2}};
  EXPECT_EQ(s.open(kColumns, bound_cell, 0), "");
  EXPECT_EQ(s.cell({3, 2}), "limit") << "a bound's cell in a column of no field holds";
  // Rows 2 and 3 are empty of fields but still counted: the header and three rows make 4, so the
  // next is 5.
  EXPECT_EQ(s.next_row(), 5);
  EXPECT_FALSE(s.held(1, "2", 0)) << "a deleted row holds no unique value";
  // ID 2 was bob's. With his row deleted the value may be stored again, and it goes to row 5, not
  // into the emptied row 3.
  const StoreResult r = s.store(rec("eve", "2"), 0, {});
  EXPECT_EQ(r.outcome, Outcome::kStored);
  EXPECT_EQ(r.row, 5);
}

TEST_F(ChangeLogTest, ADeleteKeepsTheBytesOfTheCellsItDoesNotEmpty) {
  // The quotes around 007 are not needed in CSV, so writing the parsed cell anew could drop them;
  // the comparison below catches that.
  write_file(path_, "NAME,ID,NOTE,X\r\nann,1,\"see, me\",\"007\"\r\n");
  ASSERT_EQ(clerk(2)->delete_row(2, {}).outcome, Outcome::kStored);
  EXPECT_EQ(sheet(), "NAME,ID,NOTE,X\r\n,,\"see, me\",\"007\"\r\n");
}

TEST_F(ChangeLogTest, ADeletedRowIsNoRecord) {
  ASSERT_EQ(clerk(3)->delete_row(3, {}).outcome, Outcome::kStored);
  CsvSheet s(path_);
  EXPECT_EQ(s.open(kColumns, {}, 3), "row 3 of S.CSV was deleted: it holds no record");
  CsvSheet adder(path_);
  ASSERT_EQ(adder.open(kColumns, {}, 0), "");
  // The same rule from three sides: a deleted row cannot be opened, a record of empty fields
  // cannot be added, and an edit cannot empty a row as a delete would.
  const StoreResult empty = adder.store(rec("", std::nullopt), 0, {});
  EXPECT_EQ(empty.outcome, Outcome::kFailed);
  EXPECT_EQ(empty.words,
            "Not stored: every field is empty, and a row of empty fields is no record.");
  auto editor = clerk(4);
  EXPECT_EQ(editor->store(rec("", ""), 4, {}).outcome, Outcome::kFailed);
  // Row 3 is empty from the delete at the start; the refused add and edit left no trace.
  EXPECT_EQ(sheet(), "NAME,ID,NOTE\r\nann,1,limit\r\n,,see me\r\ncy,3,\r\n");
}

TEST_F(ChangeLogTest, EachChangeIsLoggedAsTheSheetStoresIt) {
  CsvSheet adder(path_);
  adder.set_change_log(logging("ann"));
  ASSERT_EQ(adder.open(kColumns, {}, 0), "");
  // Byte 0x82 is an e with an acute accent in the DOS code page 437, and the log holds it as the
  // UTF-8 bytes C3 A9. The comma and quotes in the name make the log quote the cell and double its
  // quotes.
  ASSERT_EQ(adder.store(rec("caf\x82, \"x\"", "7"), 0, {}).outcome, Outcome::kStored);
  ASSERT_EQ(clerk(3, "bob")->store(rec("bobby", "2"), 3, {}).outcome, Outcome::kStored);
  ASSERT_EQ(clerk(4, "cy")->delete_row(4, {}).outcome, Outcome::kStored);
  // A change's number equals the bytes of the log before its first line, and its lines share it.
  // The header takes 49; the add's two lines take 56 and 41, which gives 146; the edit's line
  // takes 52, which gives 198. The edit has no line for ID, whose value 2 stayed the same, while
  // the delete has one for each field it emptied.
  EXPECT_EQ(log(),
            "change,time,clerk,what,row,record,field,old,new\r\n"
            "49,2026-03-04 05:06:07,ann,add,5,,NAME,,\"caf\xC3\xA9, \"\"x\"\"\"\r\n"
            "49,2026-03-04 05:06:07,ann,add,5,,ID,,7\r\n"
            "146,2026-03-04 05:06:07,bob,edit,3,,NAME,bob,bobby\r\n"
            "198,2026-03-04 05:06:07,cy,delete,4,,NAME,cy,\r\n"
            "198,2026-03-04 05:06:07,cy,delete,4,,ID,3,\r\n");
}

TEST_F(ChangeLogTest, WithTheLogOffNothingIsLogged) {
  // Opened without the clerk helper, since that one sets the change log.
  CsvSheet s(path_);
  ASSERT_EQ(s.open(kColumns, {}, 3), "");
  ASSERT_EQ(s.delete_row(3, {}).outcome, Outcome::kStored);
  EXPECT_FALSE(std::filesystem::exists(log_path_));
}

// A log that cannot be written stores nothing; what stands at its name is
// never followed or changed.
TEST_F(ChangeLogTest, ALogThatCannotBeWrittenStoresNothing) {
  write_file(dir_ / "elsewhere", "kept");
  struct Case {
    const char* what;
    std::function<void()> plant;
  };
  const Case cases[] = {
      {"a directory", [&] { std::filesystem::create_directory(log_path_); }},
      {"a link", [&] { std::filesystem::create_symlink(dir_ / "elsewhere", log_path_); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the directory or the link of the case before; a link goes without its target, so
    // "elsewhere" is still there to be read.
    std::filesystem::remove_all(log_path_);
    c.plant();
    auto s = clerk(3);
    const StoreResult r = s->store(rec("robert", std::nullopt), 3, {});
    EXPECT_EQ(r.outcome, Outcome::kFailed);
    EXPECT_NE(r.words.find("S.LOG.CSV"), std::string::npos) << r.words;
    // The delete must be refused as the store was: both write the log first.
    EXPECT_EQ(s->delete_row(3, {}).outcome, Outcome::kFailed);
    EXPECT_EQ(sheet(), kSheet);
    EXPECT_EQ(read_file(dir_ / "elsewhere"), "kept");
  }
}

// The log's lines stand; the sheet's failed write is told by a line of
// the same number.
TEST_F(ChangeLogTest, ASheetWriteThatFailsAfterTheLogIsToldInIt) {
  // Permission bits do not hold root back, so the write would succeed and the test would prove
  // nothing.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes a read-only directory";
  // The log has to exist beforehand: a read-only directory lets an existing file be written but no
  // new one be made. So the log's lines get through and the sheet's store fails.
  write_file(log_path_, "");
  auto s = clerk(3);
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  const StoreResult r = s->store(rec("robert", std::nullopt), 3, {});
  // Put back before any check, so the temporary directory can be emptied whatever the checks find.
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  EXPECT_EQ(r.outcome, Outcome::kFailed);
  EXPECT_EQ(sheet(), kSheet);
  // A log that exists but is empty still gets its header, so the number is 49 here too. The
  // closing line names no field and no values.
  EXPECT_EQ(log(),
            "change,time,clerk,what,row,record,field,old,new\r\n"
            "49,2026-03-04 05:06:07,ann,edit,3,,NAME,bob,robert\r\n"
            "49,2026-03-04 05:06:07,ann,not stored,3,,,,\r\n");
}

TEST_F(ChangeLogTest, TheClerkIsTheRealUser) {
  // The name depends on who runs the test, so no more than its presence can be checked.
  EXPECT_FALSE(login_name().empty());
}

}  // namespace
}  // namespace records
