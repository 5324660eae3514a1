// The ranges file: names and their cells, and each bad line named.
#include "records/ranges.h"

#include <gtest/gtest.h>

#include <string>

namespace records {
namespace {

TEST(Ranges, NamesAndTheirCells) {
  Ranges r;
  std::string why;
  // One read takes a CRLF ending, an empty line, blanks around a name and its equals sign, small
  // letters and a last line with no line end.
  ASSERT_TRUE(read_ranges("PRICES=A1:B20\r\n\n  codes = c20:a3 \nONE=IV8192\nlast=b2", r, why))
      << why;
  EXPECT_EQ(r.at("PRICES"), (CellRange{{1, 1}, {2, 20}}));
  // c20:a3 gives columns 3 and 1, rows 20 and 3; the smaller of each goes to the first corner,
  // column before row.
  EXPECT_EQ(r.at("CODES"), (CellRange{{1, 3}, {3, 20}}))
      << "corners in any order, names in capitals";
  // IV is 9 * 26 + 22 = 256, the last column, and a lone cell is both corners.
  EXPECT_EQ(r.at("ONE"), (CellRange{{256, 8192}, {256, 8192}}));
  EXPECT_EQ(r.at("LAST"), (CellRange{{2, 2}, {2, 2}}));
  EXPECT_EQ(range_name(r.at("CODES")), "A3:C20");
  EXPECT_EQ(range_name(r.at("ONE")), "IV8192");
  // The far corner belongs to the range; column 3 is one past it.
  EXPECT_TRUE(r.at("PRICES").holds({2, 20}));
  EXPECT_FALSE(r.at("PRICES").holds({3, 1}));
}

TEST(Ranges, EachBadLineIsNamed) {
  // The refused values sit just past their limits: row 0, row 8193, column IW = 257, a name of 16
  // characters. The x clashes with X because names are kept in capitals.
  const std::pair<std::string, std::string> cases[] = {
      {"A=A1\nnothing here\n", "line 2: not NAME=A1:B20"},
      {"=A1:B2", "line 1: no range name before the ="},
      {"X=A0", "line 1: the cells of X are not A1 or A1:B20 (A..IV, 1..8192)"},
      {"X=IW1", "line 1: the cells of X are not A1 or A1:B20 (A..IV, 1..8192)"},
      {"X=A1:B8193", "line 1: the cells of X are not A1 or A1:B20 (A..IV, 1..8192)"},
      {"X=A1:", "line 1: the cells of X are not A1 or A1:B20 (A..IV, 1..8192)"},
      {"X=A1:B2:C3", "line 1: the cells of X are not A1 or A1:B20 (A..IV, 1..8192)"},
      {"X=A1\nx=B2", "line 2: X is defined twice"},
      {"SIXTEEN_LETTERS_=A1",
       "line 1: the range name SIXTEEN_LETTERS_ is longer than 15 characters"},
  };
  for (const auto& [text, want] : cases) {
    Ranges r;
    std::string why;
    EXPECT_FALSE(read_ranges(text, r, why)) << text;
    EXPECT_EQ(why, want) << text;
  }
}

TEST(Ranges, Cells) {
  CellRef c;
  ASSERT_TRUE(parse_cell("b12", c));
  EXPECT_EQ(c, (CellRef{2, 12}));
  EXPECT_EQ(cell_name(c), "B12");
  for (const char* bad : {"12", "B", "B0", "B8193", "B1X", "IW1", ""})
    EXPECT_FALSE(parse_cell(bad, c)) << bad;
}

}  // namespace
}  // namespace records
