#include "imagedef/values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace imagedef;

TEST(Values, DayNumbersOfDates) {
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
  EXPECT_EQ(day_number("1/1/1988", 2000), day_number("1/1/1988", 1900));
}

TEST(Values, DatesOfDayNumbers) {
  EXPECT_EQ(date_text(726163), "3/1/1988");
  EXPECT_EQ(date_text(day_number("2/3/0050", kTwoDigitCentury)), "2/3/0050");
  for (const char* d : {"12/31/1999", "2/29/2000", "1/1/1"})
    EXPECT_EQ(date_text(day_number(d, kTwoDigitCentury)), d);
}

TEST(Values, NumberText) {
  struct Case {
    int places;
    double value;
    const char* text;
    bool rounded;
  } cases[] = {
      {2, 1.234, "1.23", true}, {2, 1.235, "1.24", true}, {2, -1.234, "-1.23", true},
      {0, 0.5, ".5", false},    {9, 2.5, "3", false},     {9, -0.3, "0", false},
      {0, 7, "7", false},
  };
  for (const auto& c : cases) {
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
  EXPECT_TRUE(number_answer(std::string(15, '9'), true));
  EXPECT_FALSE(number_answer(std::string(16, '9'), true));
  EXPECT_EQ(value_of(" -1.5x"), -1.5);
  EXPECT_EQ(value_of("-"), 0);
}

// Whole numbers are read without the text conversion: they must agree
// with it, at the edges of that shortcut as well.
TEST(Values, NumberItems) {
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
