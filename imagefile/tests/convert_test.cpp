/*
 * Checks the column, cell and number conversions, under the names imagefile gives them, against
 * tables of inputs and results. The out parameters start with a value that no case expects ("old"
 * or 99), so a conversion that leaves its output untouched fails, also where the input is refused.
 */
#include "imagefile/convert.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace imagefile;

TEST(Colnam, LettersOfColumns) {
  const std::pair<int, const char*> cases[] = {
      {1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {256, "IV"}, {0, ""}, {-3, ""},
  };
  for (const auto& [n, letters] : cases) {
    std::string out = "old";
    COLNAM(n, out);
    EXPECT_EQ(out, letters) << n;
  }
}

TEST(Colnum, NumbersOfLetters) {
  const std::pair<const char*, int> cases[] = {
      {"A", 1},  {"z", 26},  {" AA ", 27}, {"iv", 256}, {"IV", 256},     {"IW", 0},
      {"A1", 0}, {"   ", 0}, {"", 0},      {"A-", 0},   {"ZZZZZZZZ", 0},
  };
  for (const auto& [letters, n] : cases) {
    int out = 99;
    COLNUM(letters, out);
    EXPECT_EQ(out, n) << letters;
  }
}

TEST(Colnum, InvertsColnamOverEveryColumn) {
  for (int n = 1; n <= 256; ++n) EXPECT_EQ(colnum(colnam(n)), n);
}

// The code is the column less one in three digits, then the row in four: b12 is column 2 and row
// 12, hence 001 and 0012. Refused references give the empty text.
TEST(Celcod, CodesOfCellReferences) {
  const std::pair<const char*, const char*> cases[] = {
      {"b12", "0010012"},
      {"A1", "0000001"},
      {"IV8192", "2558192"},
      {" B007 ", "0010007"},
      {"12", ""},
      {"B", ""},
      {"B0", ""},
      {"B8193", ""},
      {"B1X", ""},
      {"IW1", ""},
      {"", ""},
      {"  ", ""},
      {"B 1", ""},
      {"A99999999999", ""},
      {"ZZZZZZZZZZ1", ""},
  };
  for (const auto& [ref, code] : cases) {
    std::string out = "old";
    CELCOD(ref, out);
    EXPECT_EQ(out, code) << ref;
  }
}

// Verdict 0 passes and -1 refuses. Blanks around the text or the type are ignored, blanks between
// digits are not.
TEST(Numchk, NumericTextsByType) {
  struct Case {
    const char* text;
    const char* type;
    int verdict;
  };
  const Case cases[] = {
      {"-12.5", "N", 0},  {"-12.5", "I", -1}, {"", "N", 0},       {"-", "N", 0},
      {".", "N", 0},      {".", "I", -1},     {"1-2", "N", -1},   {"1.2.3", "N", -1},
      {"1,000", "N", -1}, {" 42 ", "I", 0},   {"4 2", "N", -1},   {"12", "A", 0},
      {"1.5", "D", 0},    {"--1", "N", -1},   {"1.5", " I ", -1}, {"15", " I ", 0},
  };
  for (const auto& tc : cases) {
    int out = 99;
    NUMCHK(tc.text, tc.type, out);
    EXPECT_EQ(out, tc.verdict) << tc.text << " as " << tc.type;
  }
}

}  // namespace
