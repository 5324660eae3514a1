/*
 * Exercises the conversions between a field's two held texts, the typed Check or Bound and the
 * texts stored in the file, with no file or decoder involved. Table-driven cases run texts through
 * check_of, bound_of or stored_check, then print the result and compare the text exactly, so a
 * lost blank or changed letter case shows up. The stored forms are also read back, and the
 * in-place reader and view-returning writers are held to the results of the copying ones. The last
 * cases cover list slots and the checks made directly by the Check factories.
 */
#include "imagedef/check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace imagedef;

// One character, '\x02'. kNoCheck is an inline variable defined earlier in this translation unit,
// so it is initialized before this copy is made.
const std::string M = kNoCheck;

// The texts are std::string rather than const char* so that M can stand in a row; req takes a
// character literal as its code.
struct CheckCase {
  const char* what;
  std::string low, high;
  int req;
  CheckKind kind;
};

// Each pair of texts the table can hold: its kind, and printed back as it was.
TEST(Check, ReadByItsTextsAndPrintedBack) {
  // The requirement code decides as much as the texts do: LOW "1" is a stamp under 'S' but a bound
  // under 'M', and "@UNIQUE" under 'S' is kOther. The no-check marker counts as kNone only when it
  // stands on both sides.
  const CheckCase cases[] = {
      {"scan", "", "", 'M', CheckKind::kUnset},
      {"scan, stamp", "", "", 'S', CheckKind::kUnset},
      {"no check", M, M, 'O', CheckKind::kNone},
      {"marker with a HIGH", M, "x", 'O', CheckKind::kOther},
      {"display", "@DISPLAY", "", 'D', CheckKind::kDisplay},
      {"unique", "@UNIQUE", "", 'M', CheckKind::kUnique},
      {"unique with a HIGH", "@UNIQUE", "5", 'M', CheckKind::kUnique},
      {"list", "@LIST@", "ab  cd      ", 'M', CheckKind::kList},
      {"external", "@VERIFY", "C:\\P.EXT", 'O', CheckKind::kExternal},
      {"range", "@RANGE", "PRICES", 'O', CheckKind::kRange},
      {"stamp", "3", "", 'S', CheckKind::kStamp},
      {"stamp with a HIGH", "1", "x", 'S', CheckKind::kStamp},
      {"stamp with blanks", " 2 ", "", 'S', CheckKind::kStamp},
      {"stamp of no kind", "7", "", 'S', CheckKind::kOther},
      {"a tag on a stamp", "@UNIQUE", "", 'S', CheckKind::kOther},
      {"bounds", "NONE", "5", 'O', CheckKind::kBounds},
      {"field and cell", ">QTY", "!b12", 'M', CheckKind::kBounds},
      {"a stamp kind without S", "1", "", 'M', CheckKind::kBounds},
      {"an unknown tag", "@FOO", "NONE", 'M', CheckKind::kBounds},
      {"LOW only", "", "9", 'M', CheckKind::kBounds},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    const Check c = check_of(tc.low, tc.high, tc.req);
    EXPECT_EQ(c.kind, tc.kind);
    // Exact equality matters for " 2 ": the kind is read as 2, yet the blanks around it must come
    // back.
    EXPECT_EQ(low_text(c), tc.low);
    EXPECT_EQ(high_text(c), tc.high);
  }
}

// Pairs read as bounds that no bound prompt gives, beside ones it does.
TEST(Check, OddBoundsAreTheOnesNoPromptGives) {
  // "x" + M shows that the marker makes a side odd wherever it stands in it, not only when it is
  // the whole text. The last three rows are not bounds at all, so they cannot be odd.
  const struct {
    const char* what;
    std::string low, high;
    int req;
    bool odd;
  } cases[] = {
      {"bounds", "1", "9", 'M', false},
      {"field and cell", ">QTY", "!B2", 'O', false},
      {"an unknown tag", "@FOO", "NONE", 'M', true},
      {"an unknown tag alone", "@", "", 'M', true},
      {"half asked", "5", M, 'O', true},
      {"half asked, LOW", "x" + M, "9", 'O', true},
      {"a tag", "@UNIQUE", "", 'M', false},
      {"no check", M, M, 'M', false},
      {"a stamp", "1", "", 'S', false},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    EXPECT_EQ(odd_bounds(check_of(tc.low, tc.high, tc.req)), tc.odd);
  }
}

TEST(Check, BoundSidesByForm) {
  // Stored cell codes count columns from 0 in three digits, then give the row in four: IV is 9 *
  // 26 + 22 = 256, so "!iv8192" becomes 255 and 8192. IW would be column 257, beyond kMaxColumn,
  // so only the marker is stored.
  struct SideCase {
    std::string text;
    Bound::Form form;
    std::string operand, stored;
  } cases[] = {
      {"NONE", Bound::Form::kNone, "NONE", "\x05"},
      {"none", Bound::Form::kNone, "none", "\x05"},
      {">QTY", Bound::Form::kField, "QTY", "\x03QTY"},
      {"!iv8192", Bound::Form::kCell, "iv8192",
       "\x04"
       "2558192"},
      {"!IW1", Bound::Form::kCell, "IW1", "\x04"},
      {"12.5", Bound::Form::kValue, "12.5", "12.5"},
      {"", Bound::Form::kValue, "", ""},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.text);
    const Bound b = bound_of(tc.text);
    EXPECT_EQ(b.form, tc.form);
    EXPECT_EQ(b.operand(), tc.operand);
    EXPECT_EQ(stored_text(b), tc.stored);
  }
}

// Stored texts: the markers on bounds only, and every stored value read
// with them taken off, as earlier writers marked every value.
TEST(Check, StoredForms) {
  // The literals are split after a marker because a hex escape takes in every hex digit that
  // follows: "\x03A" would be one character, not the marker and an A.
  struct StoredCase {
    const char* what;
    std::string low, high;
    int req;
    std::string stored_low, stored_high;
  } cases[] = {
      {"bounds", "none", "!B007", 'M', "\x05",
       "\x04"
       "0010007"},
      {"field bound", ">A", "NONE", 'O',
       "\x03"
       "A",
       "\x05"},
      {"range named like a bound", "@RANGE", "!X", 'O', "@RANGE", "!X"},
      {"list beginning with a mark", "@LIST@", ">a  none", 'O', "@LIST@", ">a  none"},
      {"stamp", "2", "", 'S', "2", ""},
      {"no check", M, M, 'O', M, M},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    const Check c = check_of(tc.low, tc.high, tc.req);
    EXPECT_EQ(stored_low(c), tc.stored_low);
    EXPECT_EQ(stored_high(c), tc.stored_high);
    // The comparison after reading back is between stored forms, since the held texts may differ:
    // "none" is stored as a marker alone and comes back as "NONE".
    const Check back = stored_check(tc.stored_low, tc.stored_high, tc.req);
    EXPECT_EQ(stored_low(back), tc.stored_low);
    EXPECT_EQ(stored_high(back), tc.stored_high);
  }
  // Read back: a cell in capitals without leading zeros, NONE in capitals.
  const Check c = stored_check(
      "\x04"
      "0010007",
      "\x05", 'M');
  // Column 001 counts from 0 and so is B, and row 0007 loses its zeros.
  EXPECT_EQ(low_text(c), "!B7");
  EXPECT_EQ(high_text(c), "NONE");
  // A cell code the writer never makes stays as stored.
  const Check odd = stored_check(
      "\x04"
      "99",
      "\x04"
      "9990001",
      'M');
  // "99" is too short for a cell code, so no reference can be shown after the "!", but the code
  // itself is kept and written back unchanged.
  EXPECT_EQ(low_text(odd), "!");
  EXPECT_EQ(stored_low(odd),
            "\x04"
            "99");
  EXPECT_EQ(stored_high(odd),
            "\x04"
            "9990001");
  // Markers on another check's values, as earlier writers put them.
  EXPECT_EQ(high_text(stored_check("@RANGE",
                                   "\x03"
                                   "X",
                                   'O')),
            ">X");
}

// The decoder's reading in place and the writer's views give what the
// copies give, for stored texts of every kind; a marker is told as the
// reader would take it off.
TEST(Check, InPlaceAndViewsAsTheCopies) {
  const struct {
    std::string low, high;
    int req;
  } cases[] = {
      {"\x05",
       "\x04"
       "0010007",
       'M'},
      {"\x03"
       "A",
       "12", 'O'},
      {"1",
       "\x04"
       "99",
       'M'},
      {"@LIST@",
       "\x03"
       "X",
       'O'},
      {"@RANGE", "R1", 'O'},
      {" 2 ", "", 'S'},
      {"\x05", "", 'S'},
      {M, M, 'O'},
      {M, "x", 'O'},
      {"", "", 'M'},
      {"", "\x05", 'D'},
      {"@ODD", "", 'M'},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.low + "|" + tc.high);
    const Check copy = stored_check(tc.low, tc.high, tc.req);
    // Declared inside the loop because read_stored_check expects a Check as constructed; one
    // reused from the previous row could carry that row's values over.
    Check in_place;
    read_stored_check(tc.low, tc.high, tc.req, in_place);
    EXPECT_EQ(in_place.kind, copy.kind);
    EXPECT_EQ(low_text(in_place), low_text(copy));
    EXPECT_EQ(high_text(in_place), high_text(copy));
    std::string scratch;
    // The returned view may point into scratch, so it is compared before the next call builds its
    // own text there.
    EXPECT_EQ(stored_low(in_place, scratch), stored_low(copy));
    EXPECT_EQ(stored_high(in_place, scratch), stored_high(copy));
    for (const std::string& side : {tc.low, tc.high})
      EXPECT_EQ(carries_marker(side), read_value(side) != side);
  }
}

TEST(Check, ListEntries) {
  const Check c = Check::list(
      "ab  "
      "    "
      " c  "
      "    ");
  // Only trailing blanks are cut, so " c  " keeps its leading one, and the two blank slots give no
  // entry.
  EXPECT_EQ(c.entries(4), (std::vector<std::string>{"ab", " c"}));
  EXPECT_TRUE(Check::list("abc").entries(0).empty());
  // Five characters in slots of two leave a short last slot, which still counts as an entry.
  EXPECT_EQ(Check::list("abcde").entries(2), (std::vector<std::string>{"ab", "cd", "e"}));
  EXPECT_TRUE(Check::unique().entries(4).empty());
}

TEST(Check, MadeByTheDialog) {
  EXPECT_EQ(low_text(Check::none()), M);
  EXPECT_EQ(high_text(Check::none()), M);
  EXPECT_EQ(low_text(Check::unique()), "@UNIQUE");
  EXPECT_EQ(high_text(Check::unique()), "");
  EXPECT_EQ(low_text(Check::external("F.EXT")), "@VERIFY");
  EXPECT_EQ(low_text(Check::range("R")), "@RANGE");
  EXPECT_EQ(low_text(Check::list("x")), "@LIST@");
  // Three entries of four characters make twelve blanks, with no separators between the slots.
  EXPECT_EQ(blank_slots(3, 4), std::string(12, ' '));
  EXPECT_EQ(stamp_words(kTimeOfAdd), "Time of add");
  // 5 is the first value past kTimeOfAdd, the highest stamp kind.
  EXPECT_EQ(stamp_words(5), "");
}

}  // namespace
