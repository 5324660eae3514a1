/*
 * Plays scripted keys into FIELDCHECK and compares how it ends, the two stored bounds and the
 * texts of rows 22 and 25. The tables of cases go through run_cases, which resets the fixture for
 * each case and lets run play the keys. A script that runs out while a prompt still waits is an
 * expected ending of its own, so a case can stop in mid-dialog and look at the screen there. The
 * tests are grouped by the check letter they exercise.
 */
#include "fielddefs/checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/constants.h"
#include "core/field_table.h"
#include "dialogs/datenum.h"
#include "fielddefs/tests/dialog_fixture.h"

namespace fielddefs {
namespace {

using testing::placed;
using testing::press;

// Asking is not a result of FIELDCHECK: it means that the keys ran out while it was still waiting
// for input.
enum class Ends { Asking, Done, Back };

using Prepare = std::function<void(core::Context&, test_support::TestContext&)>;

// One script and its expected outcome. k is the number of the field checked, which also sets the
// type and width the values must suit; low and high are what the field table must hold at the end,
// even when the dialog is still asking.
struct Case {
  const char* what;
  int k;
  std::string keys;
  Ends ends;
  std::string low, high, row22, row25;
  // Runs after the reset and before the keys, for cases that need a kept day or a file on disk.
  Prepare setup = nullptr;
};

// The label is 25 characters long, so the letter typed, or the LOW: or LIST: that takes its place,
// stands at column 26.
const std::string kLabel = "FIELD CHECK(N/B/E/L/U/R):";
// Both bounds hold this after the answer N, and also once B, E, L or R has opened its prompts but
// no value has been taken yet.
const std::string kNo = core::kNoBound;

class Check : public testing::FieldImage {
 protected:
  // The whole script is queued before the call, so the exception for a missing key marks the point
  // where the dialog wanted more.
  Ends run(int k, const std::string& script) {
    ft_.current_field = k;
    press(keys_, script);
    try {
      return FIELDCHECK(c_) == CheckEnd::Done ? Ends::Done : Ends::Back;
    } catch (const console::ScriptExhausted&) {
      return Ends::Asking;
    }
  }

  void run_cases(const std::vector<Case>& cases) {
    for (const auto& cs : cases) {
      SCOPED_TRACE(cs.what);
      reset();
      // The cases with > need names to look up: from field 1, >num finds field 2, while >name is
      // the field itself and is refused.
      ft_.field_name[1] = "NAME";
      ft_.field_name[2] = "NUM";
      // An empty date LOW falls back on this day, so one left by an earlier case would change the
      // result.
      c_.dlg.check_day = 0;
      if (cs.setup) cs.setup(c_, t_);
      EXPECT_EQ(run(cs.k, cs.keys), cs.ends);
      EXPECT_EQ(ft_.field_low[static_cast<size_t>(cs.k)], cs.low);
      EXPECT_EQ(ft_.field_high[static_cast<size_t>(cs.k)], cs.high);
      EXPECT_EQ(row(22), cs.row22);
      EXPECT_EQ(row(25), cs.row25);
    }
  }
};

// Leaving the letter prompt, or typing a letter that is no check, stores nothing: both bounds are
// still empty. Deleting the offered N and pressing Enter counts as N all the same.
TEST_F(Check, CheckLetter) {
  run_cases({
      {"N", 1, "\r", Ends::Done, kNo, kNo, kLabel + "N", ""},
      {"empty is N", 1, "{Del}\r", Ends::Done, kNo, kNo, kLabel, ""},
      {"U", 1, "u\r", Ends::Done, "@UNIQUE", "", kLabel + "U", ""},
      {"a letter that is no check stays offered", 1, "x\r", Ends::Asking, "", "", kLabel + "X",
       "Must be N,B,E,L,U or R"},
      {"Up: back to the requirement", 1, "{Up}", Ends::Back, "", "", "", ""},
      {"Esc: back to the requirement", 1, "b{Esc}", Ends::Back, "", "", "", ""},
  });
}

TEST_F(Check, Bounds) {
  // The column of HIGH: varies with the field: 42 for fields 2 and 4, 43 for field 1.
  auto bounds = [](int high_col, const std::string& low, const std::string& high) {
    return placed({{1, kLabel}, {26, "LOW:" + low}, {high_col, "HIGH:" + high}});
  };
  // The row while LOW is being asked; a refused entry is wiped from it.
  const std::string low_only = placed({{1, kLabel}, {26, "LOW:"}});
  // A HIGH below LOW is stored before it is refused: after 10 and 9 field_high holds 9 although
  // the row shows it blank, and 11 then replaces it. An entry refused for its form or its ending
  // key leaves the bound as it was. Equal bounds pass, and NONE or a > reference is not compared
  // at all.
  run_cases({
      {"NONE and a number: not compared", 2, "b\rnone\r5\r", Ends::Done, "NONE", "5",
       bounds(42, "NONE", "5"), ""},
      {"HIGH below LOW", 2, "b\r10\r9\r", Ends::Asking, "10", "9", bounds(42, "10", ""),
       "HIGH must be >= LOW"},
      {"HIGH equal to LOW", 2, "b\r10\r10\r", Ends::Done, "10", "10", bounds(42, "10", "10"), ""},
      {"HIGH below LOW, then a good HIGH", 2, "b\r10\r9\r11\r", Ends::Done, "10", "11",
       bounds(42, "10", "11"), ""},
      {"texts by character code: AZ before B", 1, "b\rb\raz\r", Ends::Asking, "B", "AZ",
       bounds(43, "B", ""), "HIGH must be >= LOW"},
      {"texts: B then BA", 1, "b\rb\rba\r", Ends::Done, "B", "BA", bounds(43, "B", "BA"), ""},
      {"a date, then HIGH empty with Enter: the same date", 4, "b\r1/1/88\r\r", Ends::Done,
       "1/1/88", "1/1/1988", bounds(42, "1/1/88", "1/1/1988"), ""},
      {"a date, then HIGH empty with Tab", 4, "b\r1/1/88\r\t", Ends::Asking, "1/1/88", kNo,
       bounds(42, "1/1/88", ""), "Invalid date"},
      {"dates compared by day", 4, "b\r2/1/88\r1/31/88\r", Ends::Asking, "2/1/88", "1/31/88",
       bounds(42, "2/1/88", ""), "HIGH must be >= LOW"},
      {"a date bound that is no date", 4, "b\r13/1/88\r", Ends::Asking, kNo, kNo, low_only,
       "Invalid date"},
      {"an empty date LOW takes the day kept from an earlier field", 4, "b\r\r", Ends::Asking,
       "3/1/1988", kNo, placed({{1, kLabel}, {26, "LOW:3/1/1988"}, {42, "HIGH:"}}), "",
       [](core::Context& c, test_support::TestContext&) {
         // JUL puts the day of 3/1/88 into check_day, in place of an earlier field's dialog. The
         // case expects that day back as text with a four-digit year, 3/1/1988.
         std::string date = "3/1/88";
         int err = 0;
         dialogs::JUL(date, c.dlg.check_day, err);
       }},
      {"an empty date LOW with no day kept", 4, "b\r\r", Ends::Asking, kNo, kNo, low_only,
       "Invalid date"},
      {"> alone", 1, "b\r>\r", Ends::Asking, kNo, kNo, low_only, "Field not found"},
      {"> and the field's own name", 1, "b\r>name\r", Ends::Asking, kNo, kNo, low_only,
       "Field not found"},
      {"> and a name no field has", 1, "b\r>zip\r", Ends::Asking, kNo, kNo, low_only,
       "Field not found"},
      {"> and another field: no comparison", 1, "b\r>num\r\r", Ends::Done, ">NUM", "",
       bounds(43, ">NUM", ""), ""},
      {"a cell, stored as typed", 2, "b\r!b12\rnone\r", Ends::Done, "!B12", "NONE",
       bounds(42, "!B12", "NONE"), ""},
      {"row 0 is no cell", 2, "b\r!b0\r", Ends::Asking, kNo, kNo, low_only, "Invalid cell"},
      {"IW is no column", 2, "b\r!iw1\r", Ends::Asking, kNo, kNo, low_only, "Invalid cell"},
      {"! alone", 2, "b\r!\r", Ends::Asking, kNo, kNo, low_only, "Invalid cell"},
      {"a fraction on an integer field", 3, "b\r1.5\r", Ends::Asking, kNo, kNo, low_only,
       "Invalid numeric"},
      {"a minus inside a number", 2, "b\r1-2\r", Ends::Asking, kNo, kNo, low_only,
       "Invalid numeric"},
      {"LOW ended with PgDn", 2, "b\r5{PgDn}", Ends::Asking, kNo, kNo, low_only, "Invalid input"},
      {"HIGH ended with End", 2, "b\r5\r6{End}", Ends::Asking, "5", kNo, bounds(42, "5", ""),
       "Invalid input"},
      {"Up at HIGH: LOW again, as stored", 2, "b\r5\r{Up}", Ends::Asking, "5", kNo, low_only, ""},
      {"Up at LOW: the check prompt", 2, "b\r{Up}", Ends::Asking, kNo, kNo, kLabel + "N", ""},
  });
}

TEST_F(Check, List) {
  const std::string list_row = placed({{1, kLabel}, {26, "LIST:"}});
  // Field 9 is 4 wide and has ten slots; with the blank slot after them that makes 11 times 4, or
  // 44 characters.
  const std::string slots4 = std::string(44, ' ');
  std::string ones, tens;
  // Fills the 25 slots of the field that is 1 wide. The list then ends by itself, without Esc, as
  // it does after the ten numbers below.
  for (int i = 1; i <= 25; ++i) ones += "a\r";
  for (int i = 1; i <= 10; ++i) tens += std::to_string(i) + "\r";
  // The slots are stored side by side at the field's width. Esc ends the text with the slot it is
  // pressed on: on a filled third slot of width 4 that gives 12 characters, on an empty second
  // slot 8, the last 4 blank. A list still on its first slot already has @LIST@ and blanks for all
  // its slots in the table.
  run_cases({
      {"a field of 26 columns", 6, "l\r", Ends::Asking, kNo, kNo, kLabel + "N",
       "Field len too long"},
      {"a field of 25: one slot", 7, "l\rabc\r", Ends::Done, "@LIST@",
       core::fit("ABC", 25) + std::string(25, ' '), list_row + " abc", ""},
      {"a field of 1: 25 slots", 8, "l\r" + ones, Ends::Done, "@LIST@", std::string(25, 'A') + " ",
       placed({{1, kLabel}, {26, "LIST: a a a a a a a a a a a a a a a a a a a a a a a a a"}}), ""},
      {"every slot filled: one blank slot after them", 9, "l\r" + tens, Ends::Done, "@LIST@",
       "1   2   3   4   5   6   7   8   9   10      ",
       placed({{1, kLabel}, {26, "LIST: 1    2    3    4    5    6    7    8    9    10"}}), ""},
      {"Esc on the third slot keeps it", 9, "l\r1\r2\r3{Esc}", Ends::Done, "@LIST@", "1   2   3   ",
       placed({{1, kLabel}, {26, "LIST: 1    2    3"}}), ""},
      {"Up to the first slot, its text kept", 9, "l\r7\r{Up}{Right}8\r{Esc}", Ends::Done, "@LIST@",
       "78      ", placed({{1, kLabel}, {26, "LIST: 78"}}), ""},
      {"Esc on the first slot starts again", 9, "l\r1\r{Up}{Esc}", Ends::Asking, "@LIST@", slots4,
       list_row, ""},
      {"Up on the first slot: the check prompt", 9, "l\r{Up}", Ends::Asking, "@LIST@", slots4,
       kLabel + "N", ""},
      {"an empty slot is asked again", 9, "l\r\r", Ends::Asking, "@LIST@", slots4, list_row, ""},
      {"no number", 9, "l\rx\r", Ends::Asking, "@LIST@", slots4, list_row, "Invalid numeric"},
      {"no date", 4, "l\r13/13/88\r", Ends::Asking, "@LIST@", std::string(50, ' '), list_row,
       "Invalid date"},
      {"numbers as the field takes them", 9, "l\r007\r{Esc}", Ends::Done, "@LIST@", "7       ",
       placed({{1, kLabel}, {26, "LIST: 7"}}), ""},
      {"values that look like bound forms stay as typed", 7, "l\r!none\r", Ends::Done, "@LIST@",
       core::fit("!NONE", 25) + std::string(25, ' '), list_row + " !none", ""},
  });
}

TEST_F(Check, ListEscOnTheFirstSlotRingsAndClears) {
  ft_.current_field = 9;
  press(keys_, "l\r12{Esc}");
  // Taken before the call, so that just the bells rung by this dialog are counted.
  const int bells = screen_.bells();
  // The exception shows that the first slot is asked again and the list has not ended.
  EXPECT_THROW(FIELDCHECK(c_), console::ScriptExhausted);
  EXPECT_EQ(screen_.bells(), bells + 1);
  // LIST: fills columns 26 to 30 and a blank follows, so the first slot covers columns 32 to 35.
  EXPECT_EQ(screen_.text(22, 32, 4), "    ");
  // The slot must keep its inverse colours when its text is wiped.
  EXPECT_EQ(screen_.at(22, 32).attr, inverse());
}

TEST_F(Check, ExternalFile) {
  const std::string missing = core::error_messages[29].data();
  // The row keeps the name as typed, while the bound stored has capitals, the drive and the
  // extension: prices becomes C:PRICES.EXT.
  const std::string file_row = placed({{1, "EXTERNAL FILENAME:"}, {20, "prices"}});
  auto exists = [](core::Context&, test_support::TestContext& t) {
    t.write("PRICES.EXT", "A\r\n");
  };
  // A missing file is a warning that can be overruled: the Y offered at column 43 stores the name,
  // N or Esc asks for it again, and another answer stays at the warning. Until the name is settled
  // both bounds hold kNo.
  run_cases({
      {"a missing file: the warning", 1, "e\rprices\r", Ends::Asking, kNo, kNo, file_row,
       placed({{1, missing}, {43, "Y"}})},
      {"a missing file kept with Enter", 1, "e\rprices\r\r", Ends::Done, "@VERIFY", "C:PRICES.EXT",
       file_row, ""},
      {"a missing file kept with Y", 1, "e\rprices\ry\r", Ends::Done, "@VERIFY", "C:PRICES.EXT",
       file_row, ""},
      {"another answer to the warning", 1, "e\rprices\rx\r", Ends::Asking, kNo, kNo, file_row,
       placed({{1, missing}, {43, "Y"}, {60, "Y or N only"}})},
      {"N: the name again", 1, "e\rprices\rn\r", Ends::Asking, kNo, kNo, "EXTERNAL FILENAME:", ""},
      {"Esc at the warning: the name again", 1, "e\rprices\r{Esc}", Ends::Asking, kNo, kNo,
       "EXTERNAL FILENAME:", ""},
      {"a name with a point", 1, "e\rprices.ext\r", Ends::Asking, kNo, kNo,
       "EXTERNAL FILENAME:", "Invalid filename"},
      {"Esc: the check prompt", 1, "e\r{Esc}", Ends::Asking, kNo, kNo, kLabel + "N", ""},
      // Last: the file stays for the cases after it.
      {"a file that is there", 1, "e\rprices\r", Ends::Done, "@VERIFY", "C:PRICES.EXT", file_row,
       "", exists},
  });
}

TEST_F(Check, RangeName) {
  // The label has 33 characters and a blank follows, which puts the entry at column 35.
  const std::string label = "RANGE NAME IN WORKSHEET TO CHECK:";
  // @RANGE goes into the low bound and the name into the high one. The name is not read as a bound
  // form, so !abc passes here although a LOW of !b0 is refused as a cell. A blank name is refused
  // whether it was ended with Enter or PgDn.
  run_cases({
      {"a name, in capitals", 1, "r\rsales\r", Ends::Done, "@RANGE", "SALES",
       placed({{1, label}, {35, "sales"}}), ""},
      {"a name that looks like a cell bound stays as typed", 1, "r\r!abc\r", Ends::Done, "@RANGE",
       "!ABC", placed({{1, label}, {35, "!abc"}}), ""},
      {"empty", 1, "r\r\r", Ends::Asking, kNo, kNo, label, "Must specify a range name"},
      {"left blank by PgDn", 1, "r\r{PgDn}", Ends::Asking, kNo, kNo, label,
       "Must specify a range name"},
      {"Up: the check prompt", 1, "r\r{Up}", Ends::Asking, kNo, kNo, kLabel + "N", ""},
  });
}

}  // namespace
}  // namespace fielddefs
