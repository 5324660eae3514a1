// The words of what one run of xelo-entry did: its last line and row 22's.
#include "core/entry_counts.h"

#include <gtest/gtest.h>

namespace core {
namespace {

TEST(EntryCounts, TheLastLineNamesTheRowsStored) {
  struct Case {
    EntryCounts n;
    std::string line, words, short_words;
  };
  const Case cases[] = {
      {{},
       "0 records stored, 0 edited, 0 deleted in ORDERS.CSV",
       "0 stored, 0 edited, 0 deleted",
       ""},
      {{{12}, 0, 0},
       "1 record stored (row 12), 0 edited, 0 deleted in ORDERS.CSV",
       "1 stored, 0 edited, 0 deleted",
       "1 stored"},
      {{{12, 13, 15}, 1, 0},
       "3 records stored (rows 12-13, 15), 1 edited, 0 deleted in ORDERS.CSV",
       "3 stored, 1 edited, 0 deleted",
       "3 stored, 1 edited"},
      // Told in order, whatever order the stores came in; a row a delete
      // made free and stored again is one row.
      {{{9, 4, 5, 6, 9}, 0, 2},
       "5 records stored (rows 4-6, 9), 0 edited, 2 deleted in ORDERS.CSV",
       "5 stored, 0 edited, 2 deleted",
       "5 stored, 2 deleted"},
      {{{7, 8}, 0, 0},
       "2 records stored (rows 7-8), 0 edited, 0 deleted in ORDERS.CSV",
       "2 stored, 0 edited, 0 deleted",
       "2 stored"},
      {{{}, 0, 1},
       "0 records stored, 0 edited, 1 deleted in ORDERS.CSV",
       "0 stored, 0 edited, 1 deleted",
       "1 deleted"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(count_line(c.n, "ORDERS.CSV"), c.line);
    EXPECT_EQ(count_words(c.n), c.words);
    EXPECT_EQ(count_words(c.n, false), c.short_words);
    EXPECT_EQ(count_line_of_nothing(c.line), !c.n.any()) << c.line;
  }
}

TEST(EntryCounts, OnlyTheLineOfNothingDoneReadsAsNothing) {
  for (const char* line : {"10 records stored, 0 edited, 0 deleted in X.CSV",
                           "xelo-entry: 0 records stored, 0 edited, 0 deleted in X.CSV",
                           "0 records stored, 0 edited, 0 deleted in ", ""})
    EXPECT_FALSE(count_line_of_nothing(line)) << line;
  EXPECT_TRUE(count_line_of_nothing("0 records stored, 0 edited, 0 deleted in table orders"));
}

}  // namespace
}  // namespace core
