#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imagedef/imagedef.h"

namespace {

using namespace imagedef;

std::string recs(const std::vector<std::string>& r) {
  std::string s;
  for (const auto& x : r) s += x + "\r\n";
  return s;
}

std::string fit(const std::string& s, size_t w) {
  std::string t = s.substr(0, w);
  t.resize(w, ' ');
  return t;
}

std::vector<std::string> field(const std::string& name, const std::string& req,
                               const std::string& high, const std::string& low) {
  return {"A", " 3 ", " 2 ", " 0 ", " 5 ", name, req, high, low};
}

std::string one_page(const std::vector<std::vector<std::string>>& fields) {
  std::vector<std::string> r = {"*1", number_form(static_cast<long>(fields.size()))};
  for (int i = 1; i <= 20; ++i) r.push_back(fit("line " + std::to_string(i), 80));
  for (const auto& f : fields) r.insert(r.end(), f.begin(), f.end());
  return recs(r);
}

TEST(Decode, PagesLinesAndFields) {
  const Decoded d = decode(one_page({field("QTY       how many", "M", "\x05", "\x03OTHER"),
                                     field("KIND", "O", "ab  cd  ", "@LIST@")}));
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d.image.pages, 1);
  ASSERT_EQ(d.image.lines.size(), 20u);
  EXPECT_EQ(d.image.lines[1], fit("line 2", 80));
  ASSERT_EQ(d.image.fields.size(), 2u);
  const FieldDef& f = d.image.fields[0];
  EXPECT_EQ(f.type, "A");
  EXPECT_EQ(f.col, 3);
  EXPECT_EQ(f.line, 2);
  EXPECT_EQ(f.sheet_col, 1);
  EXPECT_EQ(f.len, 5);
  EXPECT_EQ(f.name, "QTY");
  EXPECT_EQ(f.help, "how many");
  EXPECT_EQ(f.req, 'M');
  EXPECT_EQ(f.check.kind, CheckKind::kBounds);
  EXPECT_EQ(f.check.low.form, Bound::Form::kField);
  EXPECT_EQ(f.check.low.operand(), "OTHER");
  EXPECT_EQ(f.check.high.form, Bound::Form::kNone);
  EXPECT_EQ(d.image.fields[1].check.entries(4), (std::vector<std::string>{"ab", "cd"}));
  EXPECT_EQ(d.line_records, 20);
  EXPECT_EQ(d.damaged_line, 0);
  EXPECT_EQ(d.reads.size(), 2u + 20 + 18);
}

// Where a damaged file stops: the code, the record of the read that failed,
// and what the records before it hold.
TEST(Decode, ErrorsNameTheirRecord) {
  const std::string good = one_page({field("ONE", "M", "", ""), field("TWO", "M", "", "")});
  struct Case {
    const char* what;
    std::string bytes;
    int code, record;
    size_t fields;
    bool partial;
  } cases[] = {
      {"empty", "", 62, 1, 0, false},
      {"count missing", "*1\r\n", 62, 2, 0, false},
      {"cut in the lines", good.substr(0, 4 + 5 + 5 * 82 - 1), 62, 8, 0, false},
      {"cut in field two", good.substr(0, good.size() - 10), 62, 38, 2, true},
      {"eleven pages", recs({"*11", " 0 "}), 9, 2, 0, false},
      {"202 lines", recs({"OLD", " 202 "}), 9, 2, 0, false},
      {"empty requirement", one_page({field("X", "", "", "")}), 5, 29, 1, true},
      {"line 0", one_page({{"A", " 1 ", " 0 ", " 0 ", " 5 ", "X", "M", "", ""}}), 9, 27, 1, true},
      {"beyond 16 bits", one_page({{"A", " 99999 ", " 1 ", " 0 ", " 5 ", "X", "M", "", ""}}), 6, 24,
       1, true},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.what);
    const Decoded d = decode(tc.bytes);
    EXPECT_EQ(d.error.code, tc.code);
    EXPECT_EQ(d.error.record, tc.record);
    EXPECT_EQ(d.image.fields.size(), tc.fields);
    EXPECT_EQ(d.partial_field, tc.partial);
    EXPECT_EQ(d.reads.size(), static_cast<size_t>(tc.record));
  }
  // The fields the table has room for.
  EXPECT_EQ(decode(good, {1}).error.code, kErrSubscript);
  EXPECT_EQ(decode(good, {1}).image.fields.size(), 1u);
  EXPECT_TRUE(decode(good, {2}).ok());
}

TEST(Decode, RecordAtAnOffset) {
  const std::string bytes = recs({"*0", " 1 ", "A", " 1 ", " 1 ", " 0 ", " 5 ", "X", "M", "", ""});
  const Decoded d = decode(bytes);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d.record_at(0), 1);
  EXPECT_EQ(d.record_at(3), 1);
  EXPECT_EQ(d.record_at(4), 2);
  EXPECT_EQ(d.record_at(bytes.size() - 1), 11);
  EXPECT_EQ(d.record_at(bytes.size() + 50), 11);
}

TEST(Decode, LineRecordsAndTheEndOfTheFile) {
  std::vector<std::string> r = {"*1", " 0 ", "\"" + std::string(80, 'q') + "\"", "short"};
  for (int i = 0; i < 18; ++i) r.push_back(std::string(80, 'x'));
  Decoded d = decode(recs(r));
  EXPECT_EQ(d.image.lines[0], std::string(80, 'q'));
  EXPECT_EQ(d.image.lines[1], fit("short", 80));
  EXPECT_EQ(d.damaged_line, 2);
  // The older form: as many lines as record 2 says, on one page.
  d = decode(recs({"OLD", " 2 ", "a", "b"}));
  EXPECT_EQ(d.image.pages, 1);
  EXPECT_EQ(d.image.lines.size(), 2u);
  // A closing byte 26, on its own or glued to the last record.
  const std::string f = recs({"*0", " 1 ", "A", " 1 ", " 1 ", " 0 ", " 5 ", "X", "M", "\x02"});
  for (const std::string& end : {std::string("\x02\r\n\x1a"), std::string("\x02\x1a\x1a")}) {
    d = decode(f + end);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d.image.fields[0].check.kind, CheckKind::kNone);
  }
}

// A field's column in every form a number record takes: a sign and a few
// digits, read on the way, and every other form by the number reader,
// rounded to a whole number and held to 16 bits.
TEST(Decode, NumberRecordsOfEachForm) {
  const struct {
    const char* item;
    int col, code;
  } cases[] = {
      {" 3 ", 3, 0},    {"+3", 3, 0},    {"003", 3, 0},       {"0000000003", 3, 0},
      {"3X", 3, 0},     {"3E0", 3, 0},   {"2.5", 2, 0},       {"3.5", 4, 0},
      {"-0", 0, 9},     {"99999", 0, 6}, {"999999999", 0, 6}, {"1234567890", 0, 6},
      {"-32769", 0, 6}, {"32767", 0, 9}, {"-", 0, 9},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.item);
    const Decoded d = decode(one_page({{"A", tc.item, " 1 ", " 0 ", " 5 ", "X", "M", "", ""}}));
    EXPECT_EQ(d.error.code, tc.code);
    if (tc.code == 0) {
      EXPECT_EQ(d.image.fields.at(0).col, tc.col);
    }
  }
}

// Images as the designer writes them, from a fixed seed: decoded and encoded
// they are the same bytes.
TEST(Codec, WrittenImagesComeBackByteForByte) {
  uint32_t seed = 7;
  auto pick = [&seed](int lo, int hi) {
    seed = seed * 1103515245u + 12345u;
    return lo + static_cast<int>((seed >> 8) % static_cast<uint32_t>(hi - lo + 1));
  };
  const char* lows[] = {"NONE",   "none",    ">A1",    "!b12",     "!IW1", "12",  "@UNIQUE",
                        "@LIST@", "@VERIFY", "@RANGE", "@DISPLAY", "",     "\x02"};
  const char* highs[] = {"NONE",      ">B2",      "!iv8192", "!",  "99", "",
                         "C:\\X.EXT", "ab  cd  ", "\x02",    "!x", ">"};
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    ImageDef img;
    img.pages = pick(0, 10);
    for (int i = 0; i < 20 * img.pages; ++i) {
      std::string l;
      for (int j = pick(0, 80); j > 0; --j) l += static_cast<char>(pick(1, 255));
      img.lines.push_back(l);
    }
    for (int k = pick(0, round % 20 == 0 ? 256 : 10); k > 0; --k) {
      FieldDef f;
      f.type = std::string(1, "ANDI"[pick(0, 3)]);
      f.line = pick(1, 200);
      f.col = pick(1, 80);
      f.len = pick(1, 81 - f.col);
      f.sheet_col = pick(0, 256);
      f.name = std::string(1, static_cast<char>('A' + pick(0, 25))) + std::to_string(pick(0, 999));
      f.help = pick(0, 1) ? "" : "help " + std::to_string(k);
      f.req = "MODS"[pick(0, 3)];
      const std::string low =
          f.req == 'S' && pick(0, 1) ? std::to_string(pick(1, 4)) : lows[pick(0, 12)];
      f.check = check_of(low, highs[pick(0, 10)], f.req);
      img.fields.push_back(f);
    }
    const std::string bytes = encode(img);
    const Decoded d = decode(bytes);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(encode(d.image), bytes);
  }
}

// Whatever the bytes, what one pass makes of them stays as it is.
// Where a file first differs from what the writer makes of its image: at
// the byte inside a record, at the line end of a record otherwise whole,
// or after the last record.
TEST(Codec, FirstDifferenceFromTheEncoding) {
  const std::string written = one_page({field("QTY", "M", "\x05", "\x05")});
  const ImageDef img = decode(written).image;
  const size_t line_3 = 4 + 5 + 2 * 82;
  std::string changed_byte = written, lf_only = written, cut = written;
  changed_byte[line_3 + 6] = 'X';
  lf_only.erase(line_3 + 80, 1);
  cut.resize(line_3 + 40);
  const struct {
    const char* name;
    std::string bytes;
    size_t at;
  } cases[] = {
      {"as written", written, std::string_view::npos},
      {"a byte changed", changed_byte, line_3 + 6},
      {"a line end without CR", lf_only, line_3 + 80},
      {"cut inside a line", cut, line_3 + 40},
      {"a byte after the end", written + "\x1a", written.size()},
  };
  for (const auto& c : cases) EXPECT_EQ(first_difference(c.bytes, img), c.at) << c.name;
}

TEST(Codec, DecodedOnceItStays) {
  const std::string inputs[] = {
      recs({"*0", " 1 ", "N", " 1 ", " 1 ", " 0 ", " 5 ", "X", "M",
            "\x04"
            "9990001",
            "none"}),
      recs({"*0", " 1 ", "A", " 1 ", " 1 ", " 0 ", " 5 ", "X", "S", "\x05", " 2"}),
      recs({"OLD", " 3 ", "a", "b", "c"}),
      recs({"*0", " 1 ", "I", " 1 ", " 1 ", " 0 ", " 5 ", "X", "O", "\x03", "!b0"}),
      // A quoted blank or comma as the requirement or the type: written
      // quoted again, or it would read as nothing.
      recs({"*0", " 1 ", "A", " 1 ", " 1 ", " 0 ", " 5 ", "X", "\"   ", "", ""}),
      recs({"*0", " 1 ", "\",\"", " 1 ", " 1 ", " 0 ", " 5 ", "X", "\" M\"", "", ""}),
  };
  for (const auto& in : inputs) {
    const std::string once = encode(decode(in).image);
    EXPECT_EQ(encode(decode(once).image), once);
  }
}

}  // namespace
