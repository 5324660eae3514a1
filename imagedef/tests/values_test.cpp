/*
 * Checks the conversions between typed text and values: dates to day numbers and back, numbers to
 * text and back, and the bounds test built on both. A day number is the meeting point of the date
 * tests, so several of them read a text with day_number and write it back with date_text. The rule
 * for two-digit years is an argument in each call that reads a date, and the tests share no state,
 * so they can run in any order. Table rows name their input on failure.
 */
#include "imagedef/values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace imagedef;

TEST(Values, DayNumbersOfDates) {
  // 3/1/1988 lies 60 days after 1/1/88 (31 + 29), so the leap day is counted. 00 gives 0 because
  // the range test runs before the century is added. A text with three separators is refused even
  // when its first three parts form a date.
  const std::pair<const char*, long long> cases[] = {
      {"1/1/1900", 693962}, {"3/1/1988", 726163},  {"12/31/1899", 693961},
      {" 1/1/88 ", 726103}, {"010188", 726103},    {"1/1/00", 0},
      {"2/29/1900", 0},     {"2/29/2000", 730545}, {"13/1/88", 0},
      {"/1/88", 0},         {"1/1/", 0},           {"1/1/88/", 0},
  };
  for (const auto& [text, day] : cases) EXPECT_EQ(day_number(text, kTwoDigitCentury), day) << text;
}

TEST(Values, TheTwoDigitYearRuleIsTheCallers) {
  EXPECT_EQ(day_number("1/1/88", 2000) - day_number("1/1/88", 1900),
            day_number("1/1/2088", 1900) - day_number("1/1/1988", 1900));
  // Four digits are taken as the year itself, so the century has no effect.
  EXPECT_EQ(day_number("1/1/1988", 2000), day_number("1/1/1988", 1900));
}

// The window of a two-digit year: from 80 years before the current year
// to 19 after, across the turns of the centuries.
TEST(Values, TheSlidingWindowOfTwoDigitYears) {
  struct Case {
    int now, digits, year;
  };
  // With 2027 the window opens at 1947. 47 gives 1947, which is inside; 46 gives 1946, which is
  // before it, so 100 is added and the result is 2046.
  const Case cases[] = {
      {2027, 48, 1948}, {2027, 27, 2027}, {2027, 0, 2000},  {2027, 47, 1947},  // 80 before
      {2027, 46, 2046},                                                        // 19 after
      {2027, 99, 1999}, {2027, 1, 2001},                                       //
      {1999, 19, 1919}, {1999, 18, 2018}, {1999, 99, 1999}, {1999, 0, 2000},   //
      {2000, 20, 1920}, {2000, 19, 2019}, {2000, 0, 2000},  {2000, 99, 1999},  //
      {2001, 21, 1921}, {2001, 20, 2020},                                      //
      {2080, 0, 2000},  {2080, 99, 2099}, {2081, 0, 2100},  {2081, 1, 2001},   //
      {2099, 19, 2019}, {2099, 18, 2118}, {2100, 20, 2020}, {2100, 0, 2100},   //
      {2101, 20, 2120}, {2101, 21, 2021},                                      //
  };
  for (const Case& c : cases)
    EXPECT_EQ(window_year(c.digits, c.now), c.year) << c.now << ": " << c.digits;
}

TEST(Values, DatesReadInTheWindow) {
  const TwoDigitYears in2027 = window_around(2027);
  // Only a year of exactly two characters goes through the window: 0027 stays year 27 and 8 stays
  // year 8.
  const std::pair<const char*, const char*> cases[] = {
      {"1/4/27", "1/4/2027"},   {"1/1/00", "1/1/2000"},   {"12/31/47", "12/31/1947"},
      {"010146", "1/1/2046"},   {"2/29/00", "2/29/2000"}, {"1/4/2027", "1/4/2027"},
      {"1/4/0027", "1/4/0027"}, {"3/1/8", "3/1/8"},       {"1-4-48", "1/4/1948"},
  };
  for (const auto& [typed, full] : cases)
    EXPECT_EQ(date_text(day_number(typed, in2027)), full) << typed;
  for (const char* bad : {"2/29/01", "13/1/27", "1/1/", "0/1/27"})
    EXPECT_EQ(day_number(bad, in2027), 0) << bad;
  // A current year of zero selects the fixed century in place of the window.
  EXPECT_EQ(day_number("1/1/00", TwoDigitYears{}), 0) << "the designer's rule as before";
  EXPECT_EQ(day_number("1/4/27", TwoDigitYears{}), day_number("1/4/1927", kTwoDigitCentury));
}

TEST(Values, DatesOfDayNumbers) {
  EXPECT_EQ(date_text(726163), "3/1/1988");
  // Year 50 is written with four digits, since 50 alone would read back as 1950.
  EXPECT_EQ(date_text(day_number("2/3/0050", kTwoDigitCentury)), "2/3/0050");
  for (const char* d : {"12/31/1999", "2/29/2000", "1/1/1"})
    EXPECT_EQ(date_text(day_number(d, kTwoDigitCentury)), d);
}

TEST(Values, NumberText) {
  struct Case {
    int places;
    double value;
    const char* text;
    // Set only for 1 to 8 places; the whole-number form, 9, leaves it false even where 2.5 becomes
    // 3.
    bool rounded;
  } cases[] = {
      {2, 1.234, "1.23", true}, {2, 1.235, "1.24", true}, {2, -1.234, "-1.23", true},
      {0, 0.5, ".5", false},    {9, 2.5, "3", false},     {9, -0.3, "0", false},
      {0, 7, "7", false},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the expected flag, so a call that left it untouched would fail.
    bool rounded = !c.rounded;
    EXPECT_EQ(number_text(c.places, c.value, rounded), c.text) << c.value;
    EXPECT_EQ(rounded, c.rounded) << c.value;
  }
}

TEST(Values, NumberForms) {
  EXPECT_TRUE(numeric_text("-12.5", false));
  EXPECT_FALSE(numeric_text("-12.5", true));
  EXPECT_TRUE(numeric_text("", true));
  EXPECT_FALSE(numeric_text("1-2", false));
  EXPECT_FALSE(numeric_text("1.2.3", false));
  // The limit of 15 is on characters, so a sign or point uses up one of them.
  EXPECT_TRUE(number_answer(std::string(15, '9'), true));
  EXPECT_FALSE(number_answer(std::string(16, '9'), true));
  EXPECT_EQ(value_of(" -1.5x"), -1.5);
  EXPECT_EQ(value_of("-"), 0);
}

// Whole numbers are read without the text conversion: they must agree
// with it, at the edges of that shortcut as well.
TEST(Values, NumberItems) {
  // Fifteen digits is the longest item the shortcut takes. 3E leaves it because of the letter,
  // then drops the exponent for want of digits; 1e999 is out of range for a double and gives 0.
  const struct {
    const char* item;
    double value;
  } cases[] = {
      {"12", 12},
      {"+7", 7},
      {"-3", -3},
      {"007", 7},
      {"12X", 12},
      {"999999999999999", 999999999999999.0},
      {"12345678901234567", 12345678901234567.0},
      {"99999999999999999999", 1e20},
      {"1.5", 1.5},
      {"-.25", -0.25},
      {"2D3", 2000},
      {"2e-1", 0.2},
      {"3E", 3},
      {"1e999", 0},
      {"-", 0},
      {".", 0},
      {"", 0},
      {"X1", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(number_item_value(c.item), c.value) << c.item;
  // Minus zero compares equal to zero, so the table could not tell them apart; the sign survives
  // because the shortcut negates the double, not the integer.
  EXPECT_TRUE(std::signbit(number_item_value("-0")));
}

TEST(Values, WithinBoundsByType) {
  struct Case {
    char type;
    const char* value;
    const char* low;
    const char* high;
    BoundVerdict verdict;
  } cases[] = {
      {'A', "C", "B", "D", BoundVerdict::kInside},
      {'A', "BA", "B", "B", BoundVerdict::kOutside},
      {'N', "11", "1", "10", BoundVerdict::kOutside},
      {'N', "1", "-5", "", BoundVerdict::kOutside},
      {'I', "10", "10", "10", BoundVerdict::kInside},
      {'D', "1/2/88", "1/1/88", "", BoundVerdict::kOutside},
      {'D', "1/1/88", "1/1/88", "", BoundVerdict::kInside},
      {'D', "1/5/88", "1/1/88", "2/1/88", BoundVerdict::kInside},
      {'D', "1/5/88", "x", "2/1/88", BoundVerdict::kBadBoundDate},
      {'D', "1/5/88", "1/1/88", "x", BoundVerdict::kBadBoundDate},
  };
  for (const auto& c : cases)
    EXPECT_EQ(within_bounds(c.type, c.value, c.low, c.high, kTwoDigitCentury), c.verdict)
        << c.type << " " << c.value;
}

}  // namespace
