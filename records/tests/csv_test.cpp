// The CSV reader and writer: quotes, commas and line ends inside cells,
// code page 437 to UTF-8, an empty last line, a last line without its
// line end, and what is not CSV, named by its line.
#include "records/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/charset.h"

namespace records {
namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows cells_of(const std::vector<CsvRecord>& recs) {
  Rows out;
  for (const auto& r : recs) out.push_back(r.cells);
  return out;
}

struct ReadCase {
  const char* what;
  std::string text;
  Rows rows;
};

TEST(CsvRead, Rfc4180) {
  const ReadCase cases[] = {
      {"plain", "A,B\r\n1,2\r\n", {{"A", "B"}, {"1", "2"}}},
      {"line feeds alone", "A,B\n1,2\n", {{"A", "B"}, {"1", "2"}}},
      {"empty cells", ",a,,\r\n", {{"", "a", "", ""}}},
      {"a comma quoted", "\"a,b\",c\r\n", {{"a,b", "c"}}},
      {"quotes doubled", "\"say \"\"hi\"\"\"\r\n", {{"say \"hi\""}}},
      {"line ends inside", "\"one\r\ntwo\nthree\",x\r\n", {{"one\r\ntwo\nthree", "x"}}},
      {"an empty quoted cell", "\"\",b\r\n", {{"", "b"}}},
      {"blanks kept", " a , b \r\n", {{" a ", " b "}}},
      {"UTF-8 as it stands", "caf\xC3\xA9\r\n", {{"caf\xC3\xA9"}}},
      {"an empty last line", "A\r\n\r\n", {{"A"}, {""}}},
      {"a last line without its line end", "A\r\nlast", {{"A"}, {"last"}}},
      {"a cut quoted last line", "A\r\n\"x,\"\"y\"\"\"", {{"A"}, {"x,\"y\""}}},
      {"a byte-order mark", "\xEF\xBB\xBFNAME\r\n", {{"NAME"}}},
      {"nothing", "", {}},
  };
  for (const auto& c : cases) {
    std::vector<CsvRecord> recs;
    std::string why;
    ASSERT_TRUE(read_csv(c.text, recs, why)) << c.what << ": " << why;
    EXPECT_EQ(cells_of(recs), c.rows) << c.what;
  }
}

TEST(CsvRead, WhatIsNotCsvIsNamedByItsLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"A\r\nab\"c\r\n", "line 2: a quote inside a cell that does not begin with one"},
      {"A\r\n\"ab\"c\r\n", "line 2: text after the closing quote of a cell"},
      {"A\r\nB\rC\r\n", "line 2: a carriage return without its line feed"},
      {"A\r\n\"open\r\n\r\nstill", "line 2: a quoted cell is not closed at the end of the file"},
      {"A\r\n\"two\r\nlines\xFF\"\r\n", "line 2: not UTF-8 text"},
      {"\xC0\xAF\r\n", "line 1: not UTF-8 text"},
      {"A\r\n\xED\xA0\x80\r\n", "line 2: not UTF-8 text"},
  };
  for (const auto& [text, want] : cases) {
    std::vector<CsvRecord> recs;
    std::string why;
    EXPECT_FALSE(read_csv(text, recs, why)) << text;
    EXPECT_EQ(why, want) << text;
  }
}

// Every split of a text into two pieces reads as the whole does: the
// sheet reads what others stored as it comes.
TEST(CsvRead, PiecesReadAsTheWhole) {
  const std::string text = "\xEF\xBB\xBFN,\"a\r\nb\"\r\n1,\"\"\"\"\r\n\r\nx";
  std::vector<CsvRecord> whole;
  std::string why;
  ASSERT_TRUE(read_csv(text, whole, why));
  for (size_t cut = 0; cut <= text.size(); ++cut) {
    std::vector<CsvRecord> got;
    CsvReader r;
    const CsvReader::Sink keep = [&got](const CsvRecord& rec) { got.push_back(rec); };
    ASSERT_TRUE(r.feed(text.substr(0, cut), keep)) << cut;
    ASSERT_TRUE(r.feed(text.substr(cut), keep)) << cut;
    ASSERT_TRUE(r.finish(keep)) << cut;
    ASSERT_EQ(cells_of(got), cells_of(whole)) << cut;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].begin, whole[i].begin) << cut;
      EXPECT_EQ(got[i].end, whole[i].end) << cut;
    }
  }
}

// A NUL byte, and a row longer than the reader is told to take, are
// refused in the piece that holds them, however far the file goes on, and
// the rows before them are handed out.
TEST(CsvRead, ANulOrAnOverlongRowIsRefusedAtOnce) {
  struct Case {
    const char* what;
    std::string piece;
    std::string why;
  };
  const Case cases[] = {
      {"a NUL", std::string("ab\0c", 4), "line 2: a NUL byte, which no text holds"},
      {"a NUL in quotes", std::string("\"a\r\nb\0", 7), "line 3: a NUL byte, which no text holds"},
      {"a long line", std::string(11, 'x'),
       "line 2: a row of more than 10 bytes, longer than any this image writes"},
      {"a long quoted cell", "\"" + std::string(10, 'x'),
       "line 2: a row of more than 10 bytes, longer than any this image writes"},
      {"a row of many short lines", "\"a\nb\nc\nd\ne\nf",
       "line 2: a row of more than 10 bytes, longer than any this image writes"},
  };
  for (const Case& c : cases) {
    CsvReader r(0, 1, 10);
    int rows = 0;
    const CsvReader::Sink count = [&rows](const CsvRecord&) { ++rows; };
    ASSERT_TRUE(r.feed("N,012345\r\n", count)) << c.what << ": a row of 10 bytes is taken";
    EXPECT_FALSE(r.feed(c.piece, count)) << c.what;
    EXPECT_EQ(r.error(), c.why) << c.what;
    EXPECT_EQ(rows, 1) << c.what;
    EXPECT_EQ(r.offset(), 10u) << c.what;
  }
}

TEST(CsvRead, RecordsKnowTheirLinesAndBytes) {
  std::vector<CsvRecord> recs;
  std::string why;
  ASSERT_TRUE(read_csv("\xEF\xBB\xBFN\r\n\"a\r\nb\"\r\nlast", recs, why));
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[0].begin, 3u);
  EXPECT_EQ(recs[0].end, 6u);
  EXPECT_EQ(recs[1].line, 2);
  EXPECT_EQ(recs[1].begin, 6u);
  EXPECT_EQ(recs[2].line, 4);
  EXPECT_TRUE(recs[1].terminated);
  EXPECT_FALSE(recs[2].terminated);
  EXPECT_EQ(recs[2].end, 18u);
}

// A reader started past a record goes on from there: the sheet's reads of
// what others stored since.
TEST(CsvRead, GoesOnFromAnOffset) {
  const std::string text = "N\r\nx\r\n\"y\r\nz\"\r\n";
  CsvReader r(3, 2);
  std::vector<CsvRecord> got;
  const CsvReader::Sink keep = [&got](const CsvRecord& rec) { got.push_back(rec); };
  ASSERT_TRUE(r.feed(std::string_view(text).substr(3), keep));
  ASSERT_TRUE(r.finish(keep));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].begin, 3u);
  EXPECT_EQ(got[1].line, 3);
  EXPECT_EQ(r.offset(), text.size());
  EXPECT_EQ(r.line(), 5);
  // A record not yet ended is not counted: its line feeds are read again.
  CsvReader part(0, 1);
  ASSERT_TRUE(part.feed("N\r\n\"y\r\nz", keep));
  EXPECT_EQ(part.offset(), 3u);
  EXPECT_EQ(part.line(), 2);
}

TEST(CsvWrite, QuotesOnlyWhatMust) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},   {"", ""},
      {"a,b", "\"a,b\""},   {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"a\nb", "\"a\nb\""}, {"a\rb", "\"a\rb\""},
      {" lead", " lead"},
  };
  for (const auto& [cell, want] : cases) EXPECT_EQ(csv_cell(cell), want) << cell;
  EXPECT_EQ(csv_record({"NAME", "", "a,b"}), "NAME,,\"a,b\"\r\n");
}

TEST(CsvWrite, WhatIsWrittenReadsBack) {
  const std::vector<std::string> cells = {"a", "", ",", "\"", "\r\n", "x\"y,z\nw", " "};
  std::vector<CsvRecord> recs;
  std::string why;
  ASSERT_TRUE(read_csv(csv_record(cells) + csv_record({"end"}), recs, why)) << why;
  EXPECT_EQ(cells_of(recs), (Rows{cells, {"end"}}));
}

// Outside text as a message quotes it: sixty characters at most, and
// nothing in it that a terminal would take as a command.
TEST(Charset, OutsideTextIsCutAndMadeVisible) {
  const std::string cut = std::string(60, 'a') + '\xAF';
  const std::pair<std::string, std::string> utf8[] = {
      {"caf\xC3\xA9", "caf\x82"},
      {"\x1B[2J", "\\x1b[2J"},
      {"\xC2\x9B"
       "1m",
       "\\u009b1m"},
      {"\xFF", "\\xff"},
      {"\x7F\xE2\x8C\x82", "\\x7f\\u2302"},
      {"\xE2\x82\xAC", "?"},
      {std::string(61, 'a'), cut},
      {std::string(60, 'a'), std::string(60, 'a')},
  };
  for (const auto& [in, want] : utf8) EXPECT_EQ(outside_utf8(in), want) << in;
  EXPECT_EQ(outside_cp437("A\x1B\x82"), "A\\x1b\x82");
  EXPECT_EQ(outside_cp437(std::string(100, 'a')), cut);
}

TEST(Charset, CodePage437AsUtf8AndBack) {
  // e acute, box drawing, the pound sign, a blank of code 255.
  const std::string cp437 = "caf\x82 \xC4\xB3 \x9C\xFF";
  const std::string utf8 = to_utf8(cp437);
  EXPECT_EQ(utf8, "caf\xC3\xA9 \xE2\x94\x80\xE2\x94\x82 \xC2\xA3\xC2\xA0");
  EXPECT_TRUE(valid_utf8(utf8));
  EXPECT_EQ(from_utf8(utf8), cp437);
  EXPECT_EQ(from_utf8("\xE2\x82\xAC and \xF0\x9F\x98\x80"), "? and ?") << "not in the code page";
  EXPECT_EQ(from_utf8("tab\there"), "tab?here");
  EXPECT_FALSE(valid_utf8("\xC3"));
  EXPECT_FALSE(valid_utf8("\xE0\x80\xAF")) << "overlong";
  EXPECT_TRUE(valid_utf8(std::string("nul\0", 4)));
}

}  // namespace
}  // namespace records
