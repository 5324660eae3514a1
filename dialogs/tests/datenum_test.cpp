/*
 * Checks the conversion between date texts and day numbers and the formatting of decimals, with
 * tables of inputs and expected results. JUL works both ways through the same arguments: a text is
 * read into a day, while an empty text with a nonzero day is filled with the date. day_of and
 * date_of each wrap one direction, and the round-trip test joins them. The DEC cases look at the
 * text, the result code and whether the value survives the call.
 */
#include "dialogs/datenum.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using dialogs::DEC;
using dialogs::decimal_text;
using dialogs::JUL;

// Reads a date text; returns the day number, err through the argument.
double day_of(std::string text, int& err) {
  // Day 0 keeps an empty text in the reading direction, where it is refused; with a nonzero day
  // JUL would write a date into it.
  double day = 0;
  err = 99;
  JUL(text, day, err);
  return day;
}

// Starting from an empty text selects the day-to-date direction. The 99 is a marker: reading a
// text would overwrite it with 0 or -1.
std::string date_of(double day) {
  std::string text;
  int err = 99;
  JUL(text, day, err);
  EXPECT_EQ(err, 99) << "turning a day into a date leaves the flag alone";
  return text;
}

struct DateCase {
  const char* text;
  double day;  // 0 = invalid
};

// 1/1/1 is 367 because day 1 is 1/1/0 and year 0 has 366 days. A two-digit 88 means 1988, but a
// single 8 is year 8 itself. Years after 2200 are refused. Six digits without separators are read
// as month, day and year; five or seven are refused.
TEST(Jul, DateTextsGiveTheirDayNumbersOrAreRefused) {
  const DateCase cases[] = {
      {"1/1/1", 367},         {"1/1/1900", 693962},
      {"12/31/1899", 693961}, {"3/1/1988", 726163},
      {"12/31/1988", 726468}, {"1-1-88", 726103},
      {"010188", 726103},     {"1/1/8", 2923},
      {"2/29/1988", 726162},  {"2/29/2000", 730545},
      {"1 /1/88", 726103},    {"01/01/1988", 726103},
      {"12/31/2200", 803899}, {"1/1/00", 0},
      {"13/1/88", 0},         {"0/1/88", 0},
      {"2/30/88", 0},         {"4/31/88", 0},
      {"1/0/88", 0},          {"/1/88", 0},
      {"1//88", 0},           {"1/1/", 0},
      {"1/1/88/", 0},         {"2/29/1900", 0},
      {"2/29/1989", 0},       {"1/1", 0},
      {"1/1/19880", 0},       {"1/1/2201", 0},
      {"1/1/0", 0},           {"1/a/88", 0},
      {"1.1.88", 0},          {"01018", 0},
      {"0101888", 0},         {"", 0},
      {"12/31/1988/", 0},     {"1/1/123456", 0},
  };
  for (const auto& tc : cases) {
    int err = 0;
    const double day = day_of(tc.text, err);
    EXPECT_EQ(day, tc.day) << tc.text;
    // The lowest accepted date is day 367, so 0 is free to mark refusal and the expected flag can
    // be derived from it.
    EXPECT_EQ(err, tc.day == 0 ? -1 : 0) << tc.text;
  }
}

TEST(Jul, TrimsTheCallersTextAndRefusesWithDayZero) {
  std::string text = "  1/1/88 ";
  double day = 5;
  int err = 7;
  JUL(text, day, err);
  EXPECT_EQ(text, "1/1/88");
  EXPECT_EQ(err, 0);

  // Trimming comes before the date is judged, so even a refused text is changed, and the stale day
  // 5 is replaced by 0.
  text = " 2/30/88";
  day = 5;
  JUL(text, day, err);
  EXPECT_EQ(text, "2/30/88");
  EXPECT_EQ(day, 0);
  EXPECT_EQ(err, -1);
}

TEST(Jul, EmptyTextWithADayGivesTheDate) {
  EXPECT_EQ(date_of(726163), "3/1/1988");
  EXPECT_EQ(date_of(367), "1/1/1");
  EXPECT_EQ(date_of(693961), "12/31/1899");
  EXPECT_EQ(date_of(730545), "2/29/2000");
  EXPECT_EQ(date_of(2923), "1/1/8");
  // Year 50 written as two digits would come back as 1950.
  EXPECT_EQ(date_of(18264), "1/1/0050");

  // Blanks are trimmed to an empty text, which together with a nonzero day asks for the date.
  std::string blanks = "   ";
  double day = 693962;
  int err = 3;
  JUL(blanks, day, err);
  EXPECT_EQ(blanks, "1/1/1900");
  EXPECT_EQ(day, 693962);

  // Nothing to turn into a date: the empty text is read and refused.
  std::string empty;
  day = 0;
  JUL(empty, day, err);
  EXPECT_EQ(err, -1);
}

TEST(Jul, DaysOutsideTheDateRangeStillGiveATextWithoutFault) {
  // Day 1 lies in year 0, which JUL writes although it refuses to read 1/1/0. For the huge and the
  // infinite day the test asks just for some text, whatever it says.
  EXPECT_EQ(date_of(1), "1/1/0");
  EXPECT_FALSE(date_of(1e300).empty());
  EXPECT_FALSE(date_of(1.0 / 0.0).empty());
}

// Around every kind of month, year and century end, each day is one more
// than the day before and reads back as the date it was written as.
TEST(Jul, DaysAreConsecutiveAndRoundTrip) {
  const char* windows[][2] = {{"1/1/1", "12/31/0012"},    {"12/1/1899", "3/1/1901"},
                              {"12/1/1999", "3/31/2001"}, {"2/1/2100", "3/31/2100"},
                              {"1/1/1987", "12/31/1989"}, {"11/1/2200", "12/31/2200"}};
  int err = 0;
  for (const auto& w : windows) {
    const double first = day_of(w[0], err);
    const double last = day_of(w[1], err);
    // If the end date were refused it would be 0, and the loop below would pass without checking a
    // single day.
    ASSERT_GT(last, first);
    std::string previous;
    // Whole numbers of this size are exact in a double, so adding 1 reaches last without drift.
    for (double day = first; day <= last; day += 1) {
      const std::string text = date_of(day);
      ASSERT_EQ(day_of(text, err), day) << text;
      ASSERT_NE(text, previous);
      previous = text;
    }
  }
}

struct DecCase {
  int places;
  double value;
  const char* text;
  int result;
};

TEST(Dec, FormatsWithEveryCountOfPlaces) {
  const DecCase cases[] = {
      {2, 1.234, "1.23", 42},
      {2, 1.235, "1.24", 42},
      {2, 5, "5.00", 42},
      {2, -1.234, "-1.23", 42},
      {2, 0.004, ".00", 42},
      {2, -0.004, "-.00", 42},
      {1, 0.04, ".0", 42},
      {1, 0.06, ".1", 42},
      {3, 99.9996, "100.000", 42},
      {7, 1.23456785, "1.2345679", 42},
      {8, 5, "5.00000000", 42},
      {8, 1.123456789, "1.12345679", 42},
      {0, 7, "7", 0},
      {0, 0.5, ".5", 0},
      {0, -0.5, "-.5", 0},
      {0, 12.5, "12.5", 0},
      {0, 0, "0", 0},
      {9, 2.5, "3", 0},
      {9, 0.3, "0", 0},
      {9, -0.7, "-1", 0},
      {9, -0.3, "0", 0},
      {9, -0.5, "-1", 0},
      {9, 0.49, "0", 0},
      {9, 1234.5, "1235", 0},
      {9, 0, "0", 0},
      {-1, 2.5, "2.5", 0},
      {12, 2.5, "2.5", 0},
  };
  for (const auto& tc : cases) {
    int places = tc.places;
    double value = tc.value;
    std::string text = "old";
    int result = 0;
    DEC(places, value, text, result);
    EXPECT_EQ(text, tc.text) << tc.places << " places of " << tc.value;
    EXPECT_EQ(result, tc.result) << tc.places << " places of " << tc.value;
    EXPECT_EQ(value, tc.value);
  }
}

TEST(Dec, LeavesAnEarlierResultCodeAlone) {
  int places = 0;
  double value = 3;
  std::string text;
  int result = 17;
  DEC(places, value, text, result);
  EXPECT_EQ(result, 17);
}

// Fifteen digits hide binary noise: 0.1 + 0.2 is slightly more than .3 but prints as .3. The
// sixteen digits of 1234567890123456 are rounded to fifteen and filled up with a zero, while
// 9999999999999999 rounds up to 1E+16 and changes to the exponent form.
TEST(DecimalText, NoLeadingZeroNoTrailingZerosFifteenDigits) {
  const std::pair<double, const char*> cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {0.5, ".5"},
      {-0.5, "-.5"},
      {100, "100"},
      {1.1, "1.1"},
      {0.1 + 0.2, ".3"},
      {1.0 / 3, ".333333333333333"},
      {-2.0 / 3, "-.666666666666667"},
      {123456789012345, "123456789012345"},
      {9999999999999999, "1E+16"},
      {1234567890123456, "1234567890123460"},
      {0.000001, ".000001"},
      {1e20, "1E+20"},
      {-1.5e-25, "-1.5E-25"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(decimal_text(value), text) << value;
}

}  // namespace
