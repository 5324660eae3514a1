// What SCR leaves (lines, page count, damaged line, field table, result,
// error and the offsets of its reads) for the image files of the fuzz
// corpora and the demo, for every file cut at each record, inside each
// record and with each record replaced by an out-of-range number, for
// hand-made damaged files and for images the writer makes. The outcomes are
// kept in tests/golden/; XELO_WRITE_GOLDEN=1 writes them anew from the
// reader as it stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/text.h"
#include "imagefile/imagefile.h"
#include "tests/support/test_context.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSource = XELO_SOURCE_DIR;
const fs::path kGolden = kSource / "imagefile/tests/golden";

// Bytes below 32, above 126, "|" and "\" as \xHH, so a dump is plain text.
std::string escaped(const std::string& s) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char ch : s) {
    if (ch < 32 || ch > 126 || ch == '|' || ch == '\\') {
      out += "\\x";
      out += kHex[ch >> 4];
      out += kHex[ch & 15];
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out;
}

// The cases below fill this by position, so a new member belongs at the end, with a default; one
// put in the middle would shift the values of the damaged copies.
struct Variant {
  std::string name;
  std::string bytes;
  int flag = 0;
  int image_number = 1;
  int total_before = 0;  // field_total of the image before, for image_number 2..6
  bool brief = false;    // the lines as one hash: the damaged copies of a file
};

// Takes the running hash as h and returns the new one, so many strings can be chained into one
// value. The product wraps at 64 bits, which the hash relies on.
uint64_t fnv1a(const std::string& s, uint64_t h) {
  for (unsigned char ch : s) h = (h ^ ch) * 1099511628211ull;
  return h;
}

// What one SCR call leaves, as text.
std::string outcome(const Variant& v) {
  // A context of its own for each variant, so that lines or fields left by one read can't show up
  // in the dump of the next.
  test_support::TestContext t("scr_parity", test_support::kNoColours);
  t.write("P.IMG", v.bytes);
  core::Context& c = t.c;
  c.hb.set_int(core::Item::image_number, v.image_number);
  // A later image is read as if the one before it had already been loaded: for image 3 with 7
  // before, field_total[2] is 7. The base and total printed below show what SCR makes of that.
  if (v.image_number > 1) c.img.field_total[v.image_number - 1] = v.total_before;
  // Queued ahead of the call, as nobody can press a key while the test runs.
  t.keys.add(console::key::Enter);
  imagefile::ReadTrace trace;
  // Starts at -1, so a call that leaves result alone shows up as such in the dump.
  int result = -1;
  const bool ok = imagefile::SCR(c, "P", v.flag, result, &trace);
  std::string s = "ok " + std::to_string(ok) + " result " + std::to_string(result) + " error " +
                  std::to_string(trace.error) + " line_records " +
                  std::to_string(trace.line_records) + "\n";
  s += "reads";
  for (size_t r : trace.reads) s += " " + std::to_string(r);
  s += "\npages " + std::to_string(c.img.page_count) + " damaged " +
       std::to_string(c.img.damaged_line) + " base " +
       std::to_string(c.img.field_base[c.image_slot()]) + " total " +
       std::to_string(c.img.field_total[c.image_slot()]) + "\n";
  // The usual start value of 64-bit FNV-1a.
  uint64_t h = 14695981039346656037ull;
  // Runs from slot 0 up to and including kImageLines, so text put into slot 0 is seen as well.
  for (int i = 0; i <= core::kImageLines; ++i) {
    const std::string& l = c.img.image_line[static_cast<size_t>(i)];
    if (v.brief) {
      // The line number goes into the hash, so the same text on another line gives another value.
      // Empty lines and trailing blanks count here, while the full dump below leaves out empty
      // lines and trims the right end.
      h = fnv1a(std::to_string(i) + ":" + l + "\n", h);
    } else if (!l.empty()) {
      s += "L" + std::to_string(i) + " " + escaped(core::trim_right(l)) + "\n";
    }
  }
  if (v.brief) s += "lines " + std::to_string(h) + "\n";
  const core::FieldTable& f = c.ft;
  for (int k = 1; k <= core::kMaxFields; ++k) {
    // A slot is printed as soon as one of its ten values is set, so half-filled fields left by a
    // damaged file appear too. The whole table is walked, not just the slots up to field_total.
    const bool empty = f.field_type[k].empty() && f.field_col[k] == 0 && f.field_line[k] == 0 &&
                       f.field_sheet_col[k] == 0 && f.field_len[k] == 0 &&
                       f.field_name[k].empty() && f.field_help[k].empty() && f.field_req[k] == 0 &&
                       f.field_low[k].empty() && f.field_high[k].empty();
    if (empty) continue;
    s += "F" + std::to_string(k) + " " + escaped(f.field_type[k]) + "|" +
         std::to_string(f.field_col[k]) + "|" + std::to_string(f.field_line[k]) + "|" +
         std::to_string(f.field_sheet_col[k]) + "|" + std::to_string(f.field_len[k]) + "|" +
         escaped(f.field_name[k]) + "|" + escaped(f.field_help[k]) + "|" +
         std::to_string(f.field_req[k]) + "|" + escaped(f.field_low[k]) + "|" +
         escaped(f.field_high[k]) + "\n";
  }
  return s;
}

// The offsets at which the records of bytes begin.
std::vector<size_t> record_starts(const std::string& bytes) {
  // Offset 0 is a start even for an empty file. A line feed that ends the file begins no record:
  // "*1\r\n 0 \r\n" gives 0 and 4. Only line feeds count, so a file with bare carriage returns is
  // a single record.
  std::vector<size_t> at = {0};
  for (size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == '\n' && i + 1 < bytes.size()) at.push_back(i + 1);
  return at;
}

// The file as it stands, read for fields only and as a later image, then cut
// and spoilt at every record.
std::vector<Variant> variants_of(const std::string& name, const std::string& bytes, bool damage) {
  // The values after the bytes are flag, image number and fields before. Flag 1 asks for the
  // fields only; the last case starts with 250 fields already taken, so that little room is left
  // in the table.
  std::vector<Variant> out = {{name, bytes},
                              {name + " fields only", bytes, 1},
                              {name + " image 3", bytes, 0, 3, 7},
                              {name + " image 2 near the end", bytes, 0, 2, 250}};
  if (!damage) return out;
  const auto starts = record_starts(bytes);
  for (size_t r = 0; r < starts.size(); ++r) {
    const size_t at = starts[r];
    // The last record ends with the file, and a record's line end belongs to it.
    const size_t end = r + 1 < starts.size() ? starts[r + 1] : bytes.size();
    const std::string rec = std::to_string(r + 1);
    // For the first record this is the empty file.
    out.push_back({name + " cut before record " + rec, bytes.substr(0, at), 0, 1, 0, true});
    // Keeps the first half of the record, rounded down. With a record from offset 4 to 9 the cut
    // falls at 6, so " 0 \r\n" leaves " 0" without a line end.
    out.push_back(
        {name + " cut inside record " + rec, bytes.substr(0, at + (end - at) / 2), 0, 1, 0, true});
    // 99999 doesn't fit in 16 bits. It replaces the record together with its line end, so the
    // records after it stay in step. Where a text is expected it is merely another text.
    out.push_back({name + " record " + rec + " out of range",
                   bytes.substr(0, at) + "99999\r\n" + bytes.substr(end), 0, 1, 0, true});
  }
  return out;
}

std::string read_source(const fs::path& p) {
  return test_support::read_file(p);
}

// Files of the corpora and the demo, by the golden file that keeps them.
std::map<std::string, std::vector<Variant>> corpus_cases() {
  std::map<std::string, std::vector<Variant>> cases;
  // Holds contents, not names: a copy under another name isn't damaged again, while a file of the
  // same name with other bytes is. The undamaged variants are made for both.
  std::vector<std::string> seen;  // a file in two corpora is damaged once
  const std::string damaged[] = {"checks.img", "older_form.img", "fields_only.img", "kinds.img",
                                 "DEMO.IMG"};
  for (const char* dir : {"fuzz/corpus/scr", "fuzz/corpus/img_check", "demo"}) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(kSource / dir)) files.push_back(e.path());
    // The directory iterator gives no fixed order. Sorting settles which of two equal files gets
    // the damaged copies, and so which golden file holds them.
    std::sort(files.begin(), files.end());
    for (const auto& path : files) {
      const std::string leaf = path.filename().string();
      std::string ext = path.extension().string();
      if (core::upper(ext) != ".IMG") continue;
      const std::string bytes = read_source(path);
      bool damage = false;
      for (const auto& d : damaged) damage = damage || d == leaf;
      for (const auto& b : seen) damage = damage && b != bytes;
      if (damage) seen.push_back(bytes);
      // The golden name is the key with "_" for "/", so demo/DEMO.IMG is kept in
      // demo_DEMO.IMG.txt. The directory is part of it because two corpora may hold files of the
      // same name.
      const std::string key = std::string(dir) + "/" + leaf;
      std::string golden = key;
      for (char& ch : golden)
        if (ch == '/') ch = '_';
      cases[golden] = variants_of(key, bytes, damage);
    }
  }
  return cases;
}

std::string recs(const std::vector<std::string>& r) {
  std::string s;
  for (const auto& x : r) s += x + "\r\n";
  return s;
}

std::vector<Variant> handmade_cases() {
  const std::string line80(80, 'x');
  const std::string quoted = "\"" + std::string(80, 'q') + "\"";
  // One field is nine records: the type, four numbers, name and help in one record with the name
  // padded to ten characters, the requirement, and the low and high limits.
  const std::vector<std::string> field = {"A", " 1 ",  " 1 ",      " 0 ", " 5 ", "NAME      help",
                                          "M", "\x05", "\x03OTHER"};
  // The head is taken by value, so one_page and the other lists stay as they were.
  auto with_fields = [&](std::vector<std::string> head, int n) {
    for (int k = 0; k < n; ++k) head.insert(head.end(), field.begin(), field.end());
    return recs(head);
  };
  std::vector<std::string> one_page = {"*1", " 1 "};
  for (int i = 0; i < 20; ++i) one_page.push_back(i % 3 == 0 ? line80 : quoted);
  // Literals such as "\x04" "0010012" are split on purpose: a hex escape swallows all hex digits
  // after it, so joined up they would no longer mean byte 4 followed by digits.
  return {
      {"empty file", ""},
      {"page line only", "*1"},
      {"star without number", recs({"*", " 0 "})},
      {"star with text", recs({"*x2", " 0 "})},
      {"eleven pages", recs({"*11", " 0 "})},
      {"page count 2.6", recs({"*2.6", " 0 "}) + std::string(60 * 82, ' ')},
      {"older form twenty lines",
       with_fields({"OLD", " 20 "}, 0) + recs(std::vector<std::string>(20, line80))},
      {"older form 202 lines", recs({"OLD", " 202 "})},
      {"older form negative", recs({"OLD", "-3 "}) + with_fields({}, 1)},
      {"one page quoted lines and fields", with_fields(one_page, 3)},
      {"LF line ends", "*0\n 1 \nA\n 1 \n 1 \n 0 \n 5 \nX\nM\n\x02\n\x02\n"},
      {"CR line ends", "*0\r 1 \rA\r 1 \r 1 \r 0 \r 5 \rX\rM\r\x02\r\x02\r"},
      {"closing byte 26", with_fields({"*0", " 1 "}, 1) + "\x1a"},
      {"byte 26 glued to the last record", with_fields({"*0", " 1 "}, 1) + "\x1a\x1a"},
      {"byte 26 as the next type", with_fields({"*0", " 1 "}, 1) + "\x1a\r\n\x1a"},
      {"no line end at the end",
       with_fields({"*0", " 1 "}, 1).substr(0, 0) +
           recs({"*0", " 1 ", "A", " 1 ", " 1 ", " 0 ", " 5 ", "X", "M", "\x02"}) + "\x02"},
      {"257 fields", with_fields({"*0", " 257 "}, 257)},
      {"empty requirement", recs({"*0", " 1 ", "A", " 1 ", " 1 ", " 0 ", " 5 ", "X", "", "", ""})},
      {"quoted requirement",
       recs({"*0", " 1 ", "A", " 1 ", " 1 ", " 0 ", " 5 ", "X", "\"S\"x,y", "", "2"})},
      {"numbers with commas",
       recs({"*0", " 1 ", "A", " 1 , 1 ", " 0 ", " 5 ", "X", "M", "a", "b"})},
      {"number with exponent", recs({"*0", " 1 ", "N", " 1E1 ", " 1 ", " 0 ", " 5 ", "X", "M",
                                     "\x04"
                                     "0010012",
                                     "\x04"
                                     "12"})},
      {"cell codes", recs({"*0", " 1 ", "N", " 1 ", " 1 ", " 0 ", " 5 ", "X", "M",
                           "\x04"
                           "2558192",
                           "\x04"
                           "9990001"})},
      {"column 80 length 1", recs({"*0", " 1 ", "D", " 80 ", " 200 ", " 255 ", " 1 ",
                                   "ABCDEFGHIJKLMNOP", "O", "\x05", "\x05"})},
      {"sheet column -1", recs({"*0", " 1 ", "A", " 1 ", " 1 ", "-2 ", " 5 ", "X", "M", "", ""})},
      {"help only", recs({"*0", " 1 ", "A", " 1 ", " 1 ", " 0 ", " 5 ", "          help  ", "M",
                          "@LIST@", "a    b    "})},
      {"stamp", recs({"*0", " 1 ", "D", " 1 ", " 1 ", " 0 ", " 10 ", "WHEN", "S", "", "3"})},
      {"blank type", recs({"*0", " 1 ", "", " 1 ", " 1 ", " 0 ", " 5 ", "X", "M", "", ""})},
  };
}

// Images as the designer's writer lays them out, from a fixed seed.
std::vector<Variant> written_cases() {
  uint32_t seed = 12345;
  // Both ends are included. The low 8 bits are dropped because they repeat quickly in such a
  // generator. The first call gives seed 3554416254, shifted 13884438, so pick(0, 3) is 2 and the
  // first image has two pages. Each call moves the seed on, so adding, dropping or moving one
  // changes all later images and their golden file.
  auto pick = [&seed](int lo, int hi) {
    seed = seed * 1103515245u + 12345u;
    return lo + static_cast<int>((seed >> 8) % static_cast<uint32_t>(hi - lo + 1));
  };
  std::vector<Variant> out;
  for (int round = 0; round < 40; ++round) {
    std::array<std::string, core::kImageLines + 1> lines{};
    const int pages = pick(0, 3);
    for (int i = 1; i <= 20 * pages; ++i) {
      std::string l;
      // The length is picked once, before the loop. The characters take in quotes, line ends and
      // byte 26, but not zero.
      for (int j = pick(0, 80); j > 0; --j) l += static_cast<char>(pick(1, 255));
      lines[static_cast<size_t>(i)] = l;
    }
    // A new table for each image, so fields of the previous round don't linger.
    auto t = std::make_unique<core::FieldTable>();
    const int n = pick(0, 8);
    for (int k = 1; k <= n; ++k) {
      t->field_type[k] = std::string(1, "ANDI"[pick(0, 3)]);
      t->field_line[k] = static_cast<int16_t>(pick(1, 200));
      t->field_col[k] = static_cast<int16_t>(pick(1, 80));
      // Needs the column picked just before: the field may reach column 80 but not pass it, so at
      // column 80 the length is 1.
      t->field_len[k] = static_cast<int16_t>(pick(1, 81 - t->field_col[k]));
      t->field_sheet_col[k] = static_cast<int16_t>(pick(0, 256));
      t->field_name[k] =
          std::string(1, static_cast<char>('A' + pick(0, 25))) + std::to_string(pick(0, 99999));
      t->field_help[k] = pick(0, 1) ? "" : "help " + std::to_string(k);
      // The requirement is kept as a number, the code of the letter, so the dump shows 77 for M.
      t->field_req[k] = "MODS"[pick(0, 3)];
      const char* lows[] = {"NONE",   "none",    ">A1",    "!b12",     "!IW1", "12", "@UNIQUE",
                            "@LIST@", "@VERIFY", "@RANGE", "@DISPLAY", "1",    "",   "\x02"};
      const char* highs[] = {"NONE",      ">B2",      "!iv8192", "!",  "99", "",
                             "C:\\X.EXT", "ab  cd  ", "\x02",    "!x", ">"};
      // The upper bounds here are the last indexes of lows and highs, 13 and 10, and must change
      // along with the lists.
      t->field_low[k] = lows[pick(0, 13)];
      t->field_high[k] = highs[pick(0, 10)];
    }
    out.push_back(
        {"written " + std::to_string(round), recs(imagefile::image_records(lines, pages, *t, n))});
  }
  return out;
}

void check_golden(const std::string& golden, const std::vector<Variant>& variants) {
  std::string got;
  for (const auto& v : variants) got += "== " + v.name + "\n" + outcome(v);
  const fs::path path = kGolden / (golden + ".txt");
  // Any value of the variable counts, even 0. Nothing is compared in that run, so the tests pass
  // whatever the reader does.
  if (std::getenv("XELO_WRITE_GOLDEN")) {
    test_support::write_file(path, got);
    return;
  }
  const std::string want = test_support::read_file(path);
  // Leaves only this function; the corpus test goes on with its next file.
  ASSERT_FALSE(want.empty()) << path;
  if (got == want) return;
  // The first case that differs, by name.
  size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  // Searches backwards from the first difference for the header of its case. If the new text
  // merely goes on longer, this names the last case of the golden file.
  const size_t head = want.rfind("== ", at);
  ADD_FAILURE() << path << " differs in " << want.substr(head, want.find('\n', head) - head)
                << "\nwant: " << want.substr(at, 200) << "\ngot:  " << got.substr(at, 200);
}

TEST(ScrParity, CorpusFilesReadAsTheGoldenFilesSay) {
  for (const auto& [golden, variants] : corpus_cases()) {
    SCOPED_TRACE(golden);
    check_golden(golden, variants);
  }
}

TEST(ScrParity, HandMadeFilesReadAsTheGoldenFileSays) {
  check_golden("handmade", handmade_cases());
}

TEST(ScrParity, WrittenImagesReadAsTheGoldenFileSays) {
  check_golden("written", written_cases());
}

}  // namespace
