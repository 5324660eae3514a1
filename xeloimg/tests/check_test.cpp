// check over planted faults: one small file each, and the exact lines it
// prints; a sound file prints nothing.
#include "xeloimg/check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "xeloimg/tests/builder.h"

namespace {

using namespace xeloimg;
using namespace xeloimg::testing;

// One page, NAME (A, columns 5-9 of line 3) and QTY (N, bounds 0 to 100,
// columns 20-23 of line 3). Its field records begin at records 23 and 32.
Image base() {
  // Two header records and the 20 page lines come first, so NAME starts at record 2 + 20 + 1 = 23.
  // Nine records a field put QTY at 32 and the file's end at 40. The record numbers in the cases
  // rest on this: another page or an earlier field would shift them.
  return image(1, {field("NAME", "A", 3, 5, 5, 1),
                   with_check(field("QTY", "N", 3, 20, 4, 2, 'O'), "0", "100")});
}

// The change works on the image before it is written, where lines and fields are separate: moving
// or retyping a field leaves its marks as they were. A change must keep the two in step, or the
// file gives more findings than the planted one.
Image base_with(const std::function<void(Image&)>& change) {
  Image img = base();
  change(img);
  return img;
}

// base's file with line 3 (record 5) holding byte b at column 40.
std::string line_with_byte(char b) {
  std::string line = base().lines[2];
  line[39] = b;
  return with_record(base(), 5, line);
}

// 256 one-column fields on lines 1-4, then a 257th field record.
std::string too_many_fields() {
  std::vector<Field> fs;
  for (int k = 0; k < 256; ++k)
    fs.push_back(
        field("F" + std::to_string(k + 1), k % 2 ? "N" : "A", k / 80 + 1, k % 80 + 1, 1, k + 1));
  auto recs = records(file_bytes(image(1, fs)));
  const std::vector<std::string> extra = {"A",    " 17 ", " 4 ",  " 0 ", " 1 ",
                                          "F257", "M",    "\x02", "\x02"};
  // The added field starts at record 2 + 20 + 256 * 9 + 1 = 2327, where the finding is expected.
  recs.insert(recs.end(), extra.begin(), extra.end());
  return join(recs);
}

// Takes raw bytes, not an image, so a case can plant what file_bytes would not write. A file the
// reader gives up on still goes through here: the failure comes back as a finding like the others.
std::vector<std::string> check_lines(const std::string& bytes) {
  std::vector<std::string> out;
  for (const auto& f : check_image(bytes, load(bytes))) out.push_back(finding_line("T.IMG", f));
  return out;
}

struct Case {
  const char* fault;
  // Called when the loop reaches the case, so each file is built afresh and shares nothing with
  // the others.
  std::function<std::string()> file;
  // In the order check_image gives them; empty for a sound file.
  std::vector<std::string> lines;
};

TEST(Check, PlantedFaultsGiveTheirLines) {
  // The number after "T.IMG:" is a record. Within a field, offset 3 is the worksheet column, 4 the
  // length, 5 the name, 6 the requirement, 7 HIGH and 8 LOW, so QTY's HIGH is 32 + 7 = 39 and its
  // LOW 40.
  const Case cases[] = {
      {"nothing wrong", [] { return file_bytes(base()); }, {}},
      {"every field kind, sound", [] { return file_bytes(every_kind()); }, {}},
      {"an empty requirement record",
       [] { return with_record(base(), 29, ""); },
       {"T.IMG:29: error: the designer cannot read this file: field record 1: an empty "
        "requirement (error 5)"}},
      {"a field past line 200",
       [] { return with_record(base(), 25, " 201 "); },
       {"T.IMG:27: error: the designer cannot read this file: field record 1: line, column, "
        "length or worksheet column outside the image (error 9)"}},
      {"a file cut inside a field record",
       [] {
         auto recs = records(file_bytes(base()));
         // Keeps QTY's first four records, 32 to 35; the reader runs out at its length, record 36.
         recs.resize(35);
         return join(recs);
       },
       {"T.IMG:36: error: the designer cannot read this file: the file ends inside a record the "
        "reader needs (error 62)"}},
      {"more than 256 fields",
       too_many_fields,
       {"T.IMG:2327: error: the designer cannot read this file: more than 256 fields in the set "
        "(error 9)"}},
      {"marks missing",
       [] { return file_bytes(base_with([](Image& i) { i.lines[2].replace(4, 5, "     "); })); },
       {"T.IMG:23: error: field NAME: columns 5-9 of line 3 hold \"     \", not 5 marks \"%\""}},
      {"marks of another type",
       [] { return file_bytes(base_with([](Image& i) { i.lines[2][6] = '#'; })); },
       {"T.IMG:23: error: field NAME: columns 5-9 of line 3 hold \"%%#%%\", not 5 marks \"%\""}},
      {"marks longer than the field",
       [] { return file_bytes(base_with([](Image& i) { i.lines[2][9] = '%'; })); },
       {"T.IMG:23: error: field NAME: the run of marks at columns 5-9 of line 3 is longer than "
        "its length 5"}},
      {"overlapping fields",
       [] {
         return file_bytes(base_with([](Image& i) {
           // QTY now covers columns 8-11, and its number bounds go along with its old type.
           i.fields[1].type = "A", i.fields[1].col = 8, set_check(i.fields[1], "\x02", "\x02");
           // Eight marks fill columns 5-12, one past QTY's end, so both runs are too long. The 11
           // blanks wipe QTY's old marks at columns 20-23, and 8 + 11 = 19 keeps the line at 80.
           i.lines[2].replace(4, 19, "%%%%%%%%" + std::string(11, ' '));
         }));
       },
       {"T.IMG:23: error: field NAME: the run of marks at columns 5-9 of line 3 is longer than "
        "its length 5",
        "T.IMG:32: error: field QTY: the run of marks at columns 8-11 of line 3 is longer than "
        "its length 4",
        "T.IMG:32: error: field QTY overlaps field NAME on line 3"}},
      {"two fields with one name",
       [] { return file_bytes(base_with([](Image& i) { i.fields[1].name = "NAME"; })); },
       {"T.IMG:37: error: field name \"NAME\" also names field 1 (record 28)"}},
      {"a reserved word",
       [] { return file_bytes(base_with([](Image& i) { i.fields[0].name = "DATE"; })); },
       {"T.IMG:28: error: field name \"DATE\" is a reserved word"}},
      {"a wrong character in a name",
       [] { return file_bytes(base_with([](Image& i) { i.fields[0].name = "A-B"; })); },
       {"T.IMG:28: error: field name \"A-B\": a letter A-Z first, then letters, digits or _"}},
      {"a field without a name",
       [] { return file_bytes(base_with([](Image& i) { i.fields[1].name = ""; })); },
       {"T.IMG:37: error: field 2 has no name"}},
      {"two fields in one worksheet column",
       [] { return file_bytes(base_with([](Image& i) { i.fields[1].sheet_col = 1; })); },
       {"T.IMG:35: error: field QTY: worksheet column A is also that of field NAME"}},
      {"a stamp on a field that is not a date",
       [] {
         // The requirement is set first because set_check passes it to check_of.
         return file_bytes(
             base_with([](Image& i) { i.fields[0].req = 'S', set_check(i.fields[0], "1", ""); }));
       },
       {"T.IMG:29: error: field NAME: a date/time stamp on a field that is not a date"}},
      {"an older file without a page line",
       [] {
         auto recs = records(file_bytes(base()));
         // Both header records are replaced in place, so the fields still start at record 23.
         recs[0] = "OLD", recs[1] = " 20 ";
         return join(recs);
       },
       {"T.IMG:1: warning: no page line: the form of earlier versions, read as one page"}},
      {"a list value stored with a bound marker",
       [] {
         const Image img = image(1, {with_check(field("C", "A", 5, 5, 1, 1), "@LIST@", "!")});
         // Record 30 is the HIGH of the file's one field, 23 + 7.
         return with_record(img, 30, "\x04");
       },
       {"T.IMG:30: warning: field C: HIGH is stored with a bound marker; it reads back as \"!\""}},
      {"marks that belong to no field",
       [] { return file_bytes(base_with([](Image& i) { i.lines[6].replace(9, 5, "50 %!"); })); },
       {"T.IMG:9: warning: line 7: marks \"%\" at columns 13-13 belong to no field",
        "T.IMG:9: warning: line 7: marks \"!\" at columns 14-14 belong to no field"}},
      {"a bound naming a missing field",
       [] {
         return file_bytes(base_with([](Image& i) { set_check(i.fields[1], ">NOPE", "100"); }));
       },
       {"T.IMG:40: error: field QTY: LOW \">NOPE\" names no other field"}},
      {"a bound naming the field itself",
       [] { return file_bytes(base_with([](Image& i) { set_check(i.fields[1], "0", ">QTY"); })); },
       {"T.IMG:39: error: field QTY: HIGH \">QTY\" names no other field"}},
      {"a bound that is not a number",
       [] { return file_bytes(base_with([](Image& i) { set_check(i.fields[1], "0", "1.5x"); })); },
       {"T.IMG:39: error: field QTY: HIGH \"1.5x\" is not a number for type N"}},
      {"HIGH below LOW",
       [] { return file_bytes(base_with([](Image& i) { set_check(i.fields[1], "0", "-1"); })); },
       {"T.IMG:39: error: field QTY: HIGH must be >= LOW"}},
      {"a date bound that is not a date",
       [] {
         // Dates are month first, so 13 is no month. Length 10 avoids the finding for short date
         // fields.
         return file_bytes(
             image(1, {with_check(field("DAY", "D", 5, 5, 10, 1), "13/1/88", "NONE")}));
       },
       {"T.IMG:31: error: field DAY: LOW \"13/1/88\" is not a date"}},
      {"a date field shorter than 10",
       [] { return file_bytes(image(1, {field("DAY", "D", 5, 5, 9, 1)})); },
       {"T.IMG:27: error: field DAY: a date field of length 9 (at least 10)"}},
      {"a list past its slots",
       [] {
         // 55 is eleven whole slots of 5, so the fault is the count: 9 slots hold 45.
         return file_bytes(
             image(1, {with_check(field("C", "A", 5, 5, 5, 1), "@LIST@", std::string(55, 'X'))}));
       },
       {"T.IMG:30: error: field C: a list of 55 characters does not fit 9 slots of 5"}},
      {"a list on a field longer than 25",
       [] {
         return file_bytes(
             image(1, {with_check(field("C", "A", 5, 5, 26, 1), "@LIST@", std::string(26, 'X'))}));
       },
       {"T.IMG:30: error: field C: a list on a field longer than 25"}},
      {"a help text past its prompt",
       [] {
         // One character past the limit. Help has no record of its own among the nine; the finding
         // goes to the name's, 28.
         return file_bytes(base_with([](Image& i) { i.fields[0].help = std::string(81, 'h'); }));
       },
       {"T.IMG:28: error: field NAME: a help text of 81 characters (at most 80)"}},
      {"a bound wider than its prompt",
       [] {
         // Twelve digits, one too many, yet a valid number above LOW, so no other bound check
         // speaks up.
         return file_bytes(
             base_with([](Image& i) { set_check(i.fields[1], "0", "100000000000"); }));
       },
       {"T.IMG:39: error: field QTY: HIGH \"100000000000\" is longer than the 11 characters of "
        "this field's LOW and HIGH prompts"}},
      {"a range name past its prompt",
       [] {
         return file_bytes(image(
             1, {with_check(field("PART", "A", 5, 5, 8, 1), "@RANGE", std::string(16, 'R'))}));
       },
       {"T.IMG:30: error: field PART: range name longer than 15"}},
      {"an unknown check past a line",
       [] {
         // Both findings stand at LOW's record 31, even the one about HIGH, which is stored at 30.
         return file_bytes(
             image(1, {with_check(field("C", "A", 5, 5, 8, 1), "@ODD", std::string(81, 'x'))}));
       },
       {"T.IMG:31: warning: field C: unknown check \"@ODD\"",
        "T.IMG:31: error: field C: HIGH is longer than 80 characters"}},
      {"a requirement not chosen",
       [] { return file_bytes(base_with([](Image& i) { i.fields[0].req = 0; })); },
       {"T.IMG:29: error: field NAME has no requirement chosen"}},
      {"a terminal escape in a value",
       [] {
         return file_bytes(base_with([](Image& i) {
           // Printed raw, this would clear the terminal; the finding shows byte 27 as an arrow
           // instead.
           set_check(i.fields[1], "@\x1b[2J", "");
           // The explicit length keeps the zero byte, where a plain literal would end at "Q".
           i.fields[1].name = std::string("Q\0", 2);
         }));
       },
       {"T.IMG:37: error: field name \"Q\\x00\": a letter A-Z first, then letters, digits or _",
        "T.IMG:40: warning: field Q\\x00: unknown check \"@←[2J\""}},
      {"the last record without its line end",
       [] {
         const std::string bytes = file_bytes(base());
         // Drops the last CR LF; the text of record 40 stays whole.
         return bytes.substr(0, bytes.size() - 2);
       },
       {"T.IMG:40: warning: not as the designer writes it; an import writes the designer's form"}},
      {"line ends without CR",
       [] {
         std::string bytes;
         for (const auto& r : records(file_bytes(base()))) bytes += r + "\n";
         return bytes;
       },
       {"T.IMG:1: warning: not as the designer writes it; an import writes the designer's form"}},
      {"byte 13 inside a line",
       [] { return line_with_byte('\r'); },
       {"T.IMG:5: error: byte 13 inside line 3 at column 40"}},
      {"byte 26 inside a line",
       [] { return line_with_byte('\x1a'); },
       {"T.IMG:5: error: byte 26 inside line 3 at column 40"}},
      {"byte 10 inside a line",
       [] { return line_with_byte('\n'); },
       {"T.IMG:5: error: line 3 has 39 characters, not 80: a byte 10 inside the line splits it",
        "T.IMG:27: error: the designer cannot read this file: field record 1: line, column, "
        "length or worksheet column outside the image (error 9)"}},
  };
  for (const auto& c : cases) {
    // All cases share one assertion, so the trace tells which one failed.
    SCOPED_TRACE(c.fault);
    // Whole lists are compared, so an extra, missing or reordered finding fails too; EXPECT lets
    // the remaining cases run.
    EXPECT_EQ(check_lines(c.file()), c.lines);
  }
}

}  // namespace
