// Values as the checks compare them and the sheet stores them.
#include "records/values.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace records {
namespace {

using K = ValueKind;

// Equality is that of the kind, not of the spelling: numbers by their value, dates by their day,
// texts by their codes once the blanks around them are gone.
TEST(Values, KeysOfEqualValuesAreEqual) {
  struct Case {
    K kind;
    std::string a, b;
    bool same;
  };
  // With no window given, a year of two digits falls in the 1900s: 1/2/26 is 1926-01-02, and so is
  // 010226, read as month, day, year.
  const Case cases[] = {
      {K::kNumber, "5", "5.0", true},
      {K::kNumber, "-.5", "-0.5", true},
      {K::kNumber, "1E3", "1000", true},
      {K::kNumber, "-0", "0", true},
      {K::kNumber, " 7 ", "7", true},
      {K::kNumber, "5", "5.01", false},
      {K::kInteger, "12", "12.0", true},
      {K::kDate, "12/25/2026", "2026-12-25", true},
      {K::kDate, "1/2/26", "1926-01-02", true},
      {K::kDate, "010226", "1/2/1926", true},
      {K::kDate, "1/2/2026", "2026-01-03", false},
      {K::kText, "abc", " abc ", true},
      {K::kText, "abc", "ABC", false},
      {K::kTime, "10:30:00", "10:30:00", true},
  };
  for (const auto& c : cases) {
    const auto ka = value_key(c.kind, c.a), kb = value_key(c.kind, c.b);
    // Both keys must be there before they are dereferenced below.
    ASSERT_TRUE(ka && kb) << c.a << " / " << c.b;
    EXPECT_EQ(*ka == *kb, c.same) << c.a << " / " << c.b;
  }
}

TEST(Values, WhatIsNoValueOfTheKind) {
  // An empty string is no number and no date. 2/30/2026 has the right shape but no such day
  // exists, and 1e999999 is well formed but far too large.
  const std::pair<K, std::string> cases[] = {
      {K::kNumber, "abc"}, {K::kNumber, ""},          {K::kNumber, "1.2.3"},
      {K::kNumber, "1e"},  {K::kNumber, "1,000"},     {K::kDate, "2/30/2026"},
      {K::kDate, "hello"}, {K::kDate, "2026-13-01"},  {K::kDate, "1/1/00"},
      {K::kDate, ""},      {K::kInteger, "1e999999"},
  };
  for (const auto& [k, v] : cases) EXPECT_FALSE(comparable(k, v)) << kind_name(k) << " " << v;
}

TEST(Values, CompareAsTheKindCompares) {
  struct Case {
    K kind;
    std::string a, b;
    int want;
  };
  // "9" before "10" shows that numbers do not go by their characters, which would put "10" first.
  // "\x82" after "z" needs the codes taken as unsigned, since a signed char would make it
  // negative.
  const Case cases[] = {
      {K::kText, "B", "AZ", 1},     // by character codes
      {K::kText, "AB", "ABC", -1},  // a text that begins a longer one first
      {K::kText, "\x82", "z", 1},   // code page 437 codes above 127 last
      {K::kNumber, "9", "10", -1},
      {K::kNumber, "-1", "-.5", -1},
      {K::kDate, "12/31/1899", "1900-01-01", -1},
      {K::kDate, "3/1/88", "1988-03-01", 0},
  };
  for (const auto& c : cases) {
    const auto a = comparable(c.kind, c.a), b = comparable(c.kind, c.b);
    ASSERT_TRUE(a && b);
    // The results are matched exactly, so compare() must give -1, 0 or 1 and not just any number
    // of the right sign.
    EXPECT_EQ(compare(c.kind, *a, *b), c.want) << c.a << " / " << c.b;
  }
}

// A text that is no date passes through stored_form() unchanged, and form_value() rewrites only an
// ISO date of the date kind, without leading zeros.
TEST(Values, DatesAreStoredAsIsoAndShownAsTyped) {
  EXPECT_EQ(stored_form(K::kDate, "12/25/26"), "1926-12-25");
  EXPECT_EQ(stored_form(K::kDate, "1-2-2026"), "2026-01-02");
  EXPECT_EQ(stored_form(K::kDate, "not a date"), "not a date");
  EXPECT_EQ(stored_form(K::kNumber, "5.5"), "5.5");
  EXPECT_EQ(form_value(K::kDate, "2026-01-02"), "1/2/2026");
  EXPECT_EQ(form_value(K::kDate, "1/2/26"), "1/2/26") << "a hand-made sheet's date as it stands";
  EXPECT_EQ(form_value(K::kText, "2026-01-02"), "2026-01-02");
}

TEST(Values, TheClockOfTheStamps) {
  const auto m = parse_moment("2026-12-25T10:30:05");
  ASSERT_TRUE(m);
  EXPECT_EQ(iso_date(*m), "2026-12-25");
  EXPECT_EQ(iso_time(*m), "10:30:05");
  // In turn: a blank for the T, a day that does not exist, hour 24, no seconds, and a letter among
  // the digits.
  for (const char* bad : {"2026-12-25 10:30:05", "2026-02-30T10:30:05", "2026-12-25T24:00:00",
                          "2026-12-25T10:30", "2026-12-25T1x:30:05"})
    EXPECT_FALSE(parse_moment(bad)) << bad;
}

// The third argument decides only in the 'D' cases here: 1 and 3 give a date, 2 and 4 a time.
TEST(Values, KindOfAField) {
  EXPECT_EQ(kind_of('A', 'M', 0), K::kText);
  EXPECT_EQ(kind_of('N', 'O', 0), K::kNumber);
  EXPECT_EQ(kind_of('I', 'O', 0), K::kInteger);
  EXPECT_EQ(kind_of('D', 'S', 1), K::kDate);
  EXPECT_EQ(kind_of('D', 'S', 2), K::kTime);
  EXPECT_EQ(kind_of('D', 'S', 3), K::kDate);
  EXPECT_EQ(kind_of('D', 'S', 4), K::kTime);
}

// A date the clerk types in 2027, kept in full where the field is wide
// enough, compared and stored by the year the window gives it.
TEST(NormalValue, ADateInTheWindowIsKeptInFull) {
  struct Case {
    int width;
    std::string typed, kept, stored;
  };
  // Around 2027 the two-digit years turn between 46 and 47: 1/1/46 is 2046, 12/31/47 is 1947. The
  // width decides only what is kept: 1/4/2027 just fits 8, but 1/12/2027 needs 9, so a field of 7
  // keeps 1/12/27 as typed and still stores 2027-01-12.
  const Case cases[] = {
      {10, "1/4/27", "1/4/2027", "2027-01-04"},     {10, "1/4/48", "1/4/1948", "1948-01-04"},
      {10, "2/29/00", "2/29/2000", "2000-02-29"},   {10, "12/31/47", "12/31/1947", "1947-12-31"},
      {10, "1/1/46", "1/1/2046", "2046-01-01"},     {8, "010427", "1/4/2027", "2027-01-04"},
      {6, "010427", "010427", "2027-01-04"},        {7, "1/12/27", "1/12/27", "2027-01-12"},
      {10, "01-04-1927", "1/4/1927", "1927-01-04"},
  };
  for (const Case& c : cases) {
    // normal_value() rewrites the string it is given, so it works on a copy and the typed text
    // stays for stored_form() below.
    std::string v = c.typed;
    EXPECT_TRUE(normal_value('D', c.width, v, window_around(2027))) << c.typed;
    EXPECT_EQ(v, c.kept) << c.typed;
    EXPECT_EQ(stored_form(ValueKind::kDate, c.typed, window_around(2027)), c.stored) << c.typed;
  }
  // The window makes 01 the year 2001, which has no February 29, while 2/29/00 above falls in the
  // leap year 2000.
  std::string bad = "2/29/01";
  EXPECT_FALSE(normal_value('D', 10, bad, window_around(2027)));
  // The window matters only to the two-digit year; the ISO date names its year in full and gives
  // the same key without one.
  const auto a = value_key(ValueKind::kDate, "1/4/27", window_around(2027));
  EXPECT_EQ(a, value_key(ValueKind::kDate, "2027-01-04"));
}

}  // namespace
}  // namespace records

namespace records {
namespace {

TEST(NormalValue, AsTheFieldKeepsIt) {
  struct Case {
    char type;
    int width;
    std::string typed, kept;
    bool ok;
  };
  // Texts lose the blanks around them and are cut to the width; numbers lose zeros that say
  // nothing, so 007.50 becomes 7.5. An empty value is accepted even for a number, though
  // comparable() finds no number in it.
  const Case cases[] = {
      {'A', 5, "  ab  ", "ab", true},
      {'A', 3, "abcdef", "abc", true},
      {'N', 6, "007.50", "7.5", true},
      {'N', 6, "-0.25", "-.25", true},
      {'N', 5, "1.2.3", "1.2.3", false},
      {'I', 5, "1.5", "1.5", false},
      {'I', 5, " 42 ", "42", true},
      {'D', 10, "12/25/88", "12/25/88", true},
      {'D', 10, "13/40/88", "13/40/88", false},
      {'N', 5, "", "", true},
  };
  for (const Case& c : cases) {
    std::string v = c.typed;
    // No window is given here, so 12/25/88 keeps its short year although the field has room for
    // 10.
    EXPECT_EQ(normal_value(c.type, c.width, v), c.ok) << c.typed;
    // Checked for refused values too: they must stay as they were typed.
    EXPECT_EQ(v, c.kept) << c.typed;
  }
}

}  // namespace
}  // namespace records
