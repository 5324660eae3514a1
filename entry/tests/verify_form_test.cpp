// The verification driven by scripted keys over a CSV sheet: what the
// verifier sees before typing each field, the choice where a field
// differs, the question when most differ, the record found by its key,
// and a verification stopped and started again.
#include "entry/verify_form.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/keys.h"
#include "core/text.h"
#include "records/csv_sheet.h"
#include "records/tests/image_fixture.h"
#include "records/verify.h"
#include "tests/support/test_context.h"

namespace entry {
namespace {

using console::KeyEvent;
using records::Field;
namespace key = console::key;
using records::testing::FieldDef;

// Keeps the screen at every key read.
class Watched : public console::KeyInput {
 public:
  Watched(const console::Screen& s, console::ScriptedKeys& k) : s_(s), k_(k) {}
  console::PcKey read_key() override {
    seen.push_back(s_);
    return k_.read_key();
  }
  std::vector<console::Screen> seen;

 private:
  const console::Screen& s_;
  console::ScriptedKeys& k_;
};

struct Keys {
  Keys(const char* typed) {
    for (const char* p = typed; *p; ++p) ev.push_back(key::Ch(static_cast<unsigned char>(*p)));
  }
  Keys(KeyEvent k) : ev{k} {}
  std::vector<KeyEvent> ev;
};

std::vector<FieldDef> image(bool keyed) {
  std::vector<FieldDef> f = {
      {"NAME", "A", 2, 10, 10, "A", 'M'},
      records::testing::bounds({"QTY", "N", 3, 10, 5, "B", 'O'}, "1", "99"),
      {"BORN", "D", 4, 10, 10, "C", 'O'},
      {"NOTE", "A", 5, 10, 9, "D", 'D'},
      records::testing::stamp({"EDITED", "D", 6, 10, 10, "E", 'S'}, 2),
  };
  if (keyed) f.push_back(records::testing::unique({"ID", "I", 7, 10, 4, "F", 'O'}));
  return f;
}

constexpr char kHead[] = "NAME,QTY,BORN,NOTE,EDITED\r\n";
constexpr char kKeyedHead[] = "NAME,QTY,BORN,NOTE,EDITED,ID\r\n";

// A sheet of the image, its verification run over scripted keys.
class Verifying {
 public:
  void use(bool keyed, const std::string& rows) {
    keyed_ = keyed;
    std::string why;
    fields_.clear();
    EXPECT_TRUE(records::build_fields(records::testing::defs_of(image(keyed)), {}, {}, fields_, why,
                                      records::window_around(2026)))
        << why;
    t_.write("P.CSV", (keyed ? kKeyedHead : kHead) + rows);
    auto& lines = t_.c.img.image_line;
    lines[1] = "PEOPLE";
    t_.c.img.page_count = 1;
  }

  VerifyRun run(const std::vector<Keys>& script, int from = 2) {
    for (const Keys& k : script)
      for (KeyEvent e : k.ev) t_.keys.add(e);
    records::CsvSheet sheet(t_.dir / "P.CSV");
    sheet.set_change_log({true, "clerk2", [] { return records::Moment{2026, 12, 25, 11, 0, 0}; }});
    EXPECT_EQ(sheet.open(records::columns_of(fields_), records::lookups_of(fields_), 0), "");
    VerifyRun r{t_.c,
                fields_,
                sheet,
                {(t_.dir / "P.CSV").string(), ""},
                [] { return records::Moment{2026, 12, 25, 11, 0, 0}; },
                {},
                "clerk2",
                from};
    run_verify(r);
    EXPECT_TRUE(t_.keys.empty()) << t_.keys.left() << " keys left";
    return r;
  }

  const std::vector<console::Screen>& seen() const {
    return static_cast<const Watched&>(*t_.filtered).seen;
  }
  void seen_clear() { static_cast<Watched&>(*t_.filtered).seen.clear(); }
  static std::string grid(const console::Screen& s) {
    std::string out;
    for (int row = 1; row <= 25; ++row) out += s.row_text(row) + "\n";
    return out;
  }
  static std::string row_of(const console::Screen& s, int row) {
    return core::trim_right(s.row_text(row));
  }
  records::Verifications verifications() {
    records::Verifications vs;
    EXPECT_EQ(records::read_verifications({(t_.dir / "P.CSV").string(), ""}, vs), "");
    return vs;
  }
  std::string sheet() const { return t_.read("P.CSV"); }

  // The log's lines of the edits a verification made.
  std::string log() const { return t_.read("P.LOG.CSV"); }

  test_support::TestContext t_{
      "entry_verify", {}, [](const console::Screen& s, console::ScriptedKeys& k) {
        return std::make_unique<Watched>(s, k);
      }};
  std::vector<Field> fields_;
  bool keyed_ = false;
};

constexpr char kTwo[] =
    "Smithers,73,1961-07-19,DISPLAYED,09:00:00\r\n"
    "Quimby,12,1944-02-29,SHOWN,09:01:00\r\n";

// Before each field is typed, no value of the record's typed fields is on
// the grid; the display-only field is. 73.0 agrees with 73 and 07/19/61
// with 1961-07-19, so nothing differs and the sheet is not rewritten.
TEST(Verify, EachFieldIsBlindUntilTypedAndAgreeingValuesChangeNothing) {
  Verifying t;
  t.use(false, kTwo);
  const std::string before = t.sheet();
  const VerifyRun r =
      t.run({"Smithers", key::Enter, "73.0", key::Enter, "07/19/61", key::F(10), "Quimby",
             key::Enter, "12", key::Enter, "2/29/1944", key::F(10), key::Enter});
  struct Blind {
    size_t key;  // the first key typed into the field
    std::vector<std::string> unseen;
  };
  const std::vector<Blind> cases = {
      {0, {"Smithers", "73", "1961", "7/19"}}, {9, {"73", "1961", "7/19"}},  {14, {"1961", "7/19"}},
      {23, {"Quimby", "12", "1944", "2/29"}},  {30, {"12", "1944", "2/29"}}, {33, {"1944", "2/29"}},
  };
  for (const Blind& c : cases) {
    const std::string g = t.grid(t.seen().at(c.key));
    for (const std::string& v : c.unseen)
      EXPECT_EQ(g.find(v), std::string::npos) << "key " << c.key << " shows " << v << "\n" << g;
  }
  EXPECT_NE(t.grid(t.seen().at(0)).find("DISPLAYED"), std::string::npos);
  EXPECT_EQ(t.row_of(t.seen().at(0), 22), "Verifying row 2 of P.CSV: 2 records left");
  EXPECT_EQ(t.row_of(t.seen().at(23), 22), "Verifying row 3 of P.CSV: 1 record left");
  EXPECT_EQ(t.row_of(t.seen().back(), 25),
            "Row 3 verified, as it was stored. No record is left to verify: any key leaves.");
  EXPECT_EQ(t.sheet(), before) << "a verification that changes nothing leaves the row";
  EXPECT_EQ(r.verified, 2);
  EXPECT_EQ(r.edited, 0);
  const records::Verifications vs = t.verifications();
  ASSERT_EQ(vs.size(), 2u);
  EXPECT_TRUE(vs.at(2).differences.empty());
  EXPECT_EQ(vs.at(3).verifier, "clerk2");
}

// NAME typed "Smithy": the choice shows both, and what is kept is the
// stored value (1), the typed one (2) or the one typed again (R).
TEST(Verify, ADifferenceIsResolvedByOneKey) {
  struct Case {
    std::vector<Keys> answer;
    std::string kept;
    records::Choice choice;
  };
  const std::vector<Case> cases = {
      {{"1"}, "Smithers", records::Choice::kFirst},
      {{"2"}, "Smithy", records::Choice::kSecond},
      {{"r", "Smythe", key::Enter}, "Smythe", records::Choice::kNeither},
      {{"R", "Smithers", key::Enter}, "Smithers", records::Choice::kFirst},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept);
    Verifying t;
    t.use(false, kTwo);
    std::vector<Keys> script = {"Smithy", key::Enter};
    script.insert(script.end(), c.answer.begin(), c.answer.end());
    for (Keys k : {Keys("73"), Keys(key::Enter), Keys("7/19/61"), Keys(key::F(10)), Keys(key::Esc)})
      script.push_back(k);
    const VerifyRun r = t.run(script);
    const console::Screen& choice = t.seen().at(7);
    EXPECT_EQ(t.row_of(choice, 21), "NAME: the value typed differs from the stored one");
    EXPECT_EQ(t.row_of(choice, 22), "Stored: Smithers");
    EXPECT_EQ(t.row_of(choice, 23), "Typed:  Smithy");
    EXPECT_EQ(t.row_of(choice, 25), "1 stored, 2 typed, R retype");
    const records::Verification v = t.verifications().at(2);
    ASSERT_EQ(v.differences.size(), 1u);
    EXPECT_EQ(v.differences[0].first, "Smithers");
    EXPECT_EQ(v.differences[0].second, "Smithy");
    EXPECT_EQ(v.differences[0].choice, c.choice);
    EXPECT_EQ(v.differences[0].kept, c.kept);
    const bool changed = c.kept != "Smithers";
    EXPECT_EQ(r.edited, changed ? 1 : 0);
    EXPECT_NE(t.sheet().find("\n" + c.kept + ",73,"), std::string::npos) << t.sheet();
    if (changed) {
      EXPECT_NE(t.log().find(",verify,2,"), std::string::npos) << t.log();
      EXPECT_NE(t.log().find("NAME,Smithers," + c.kept), std::string::npos) << t.log();
    }
  }
}

// Two of the three fields typed otherwise: is it the right record? N
// stores nothing; Y stores the values chosen.
TEST(Verify, MostFieldsDifferingAskBeforeAnythingIsStored) {
  for (const char* answer : {"n", "y"}) {
    SCOPED_TRACE(answer);
    Verifying t;
    t.use(false, kTwo);
    const std::string before = t.sheet();
    std::vector<Keys> script = {"Jones", key::Enter, "2",        "11",  key::Enter,
                                "2",     "7/19/61",  key::F(10), answer};
    if (*answer == 'n') {
      script.push_back(key::Esc);
      script.push_back("y");
    } else {
      script.push_back(key::Esc);
    }
    const VerifyRun r = t.run(script);
    const console::Screen& asked = t.seen().at(19);  // the answer's key
    EXPECT_EQ(t.row_of(asked, 23), "Most fields differ: is this the right record (Y/N)?");
    if (*answer == 'n') {
      EXPECT_EQ(t.sheet(), before);
      EXPECT_TRUE(t.verifications().empty());
      EXPECT_EQ(r.verified, 0);
    } else {
      EXPECT_NE(t.sheet().find("\nJones,11,1961-07-19,"), std::string::npos) << t.sheet();
      EXPECT_EQ(t.verifications().at(2).differences.size(), 2u);
      EXPECT_EQ(r.edited, 1);
    }
  }
}

constexpr char kKeyed[] =
    "Smithers,73,1961-07-19,DISPLAYED,09:00:00,7\r\n"
    "Quimby,12,1944-02-29,SHOWN,09:01:00,\r\n"
    "Wiggum,40,1950-01-01,SHOWN,09:02:00,8\r\n";

// With a unique field the verifier types it first: a value no record
// holds is said and typed again; the one held opens its record, the other
// fields still blind. The record with an empty key comes last.
TEST(Verify, TheKeyTypedFirstOpensItsRecord) {
  Verifying t;
  t.use(true, kKeyed);
  const VerifyRun r =
      t.run({"99",       key::Enter,  "8",        key::Enter, "Wiggum",   key::Enter, "40",
             key::Enter, "1/1/50",    key::F(10), "7",        key::Enter, "Smithers", key::Enter,
             "73",       key::Enter,  "7/19/61",  key::F(10), "Quimby",   key::Enter, "12",
             key::Enter, "2/29/1944", key::Enter, key::F(10), key::Enter});
  const console::Screen& first = t.seen().at(0);
  EXPECT_EQ(t.row_of(first, 22), "Verifying P.CSV: type ID to open a record; 3 records left");
  EXPECT_EQ(first.cursor_row(), 7) << "on the key, whatever comes first";
  EXPECT_EQ(t.row_of(t.seen().at(3), 25), "No record holds ID 99: type it again, or Esc to leave.");
  const console::Screen& opened = t.seen().at(5);
  EXPECT_EQ(t.row_of(opened, 22), "Verifying row 4 of P.CSV: 3 records left");
  EXPECT_EQ(opened.cursor_row(), 2);
  const std::string g = t.grid(opened);
  for (const char* v : {"Wiggum", "40", "1950"}) EXPECT_EQ(g.find(v), std::string::npos) << v;
  // The key-less record is opened by its row once every keyed one is done.
  const console::Screen& last = t.seen().at(44);
  EXPECT_EQ(t.row_of(last, 22), "Verifying row 3 of P.CSV: 1 record left");
  EXPECT_EQ(r.verified, 3);
  EXPECT_EQ(t.verifications().size(), 3u);
}

// Stopped after one record, the next run goes on with the first record not
// verified; a record edited after its verification is offered again.
TEST(Verify, AVerificationGoesOnWhereItStoppedAndAfterAnEdit) {
  Verifying t;
  t.use(false, kTwo);
  t.run({"Smithers", key::Enter, "73", key::Enter, "7/19/61", key::F(10), key::Esc});
  EXPECT_EQ(t.row_of(t.seen().back(), 22), "Verifying row 3 of P.CSV: 1 record left");
  t.seen_clear();
  t.run({key::Esc});
  EXPECT_EQ(t.row_of(t.seen().at(0), 22), "Verifying row 3 of P.CSV: 1 record left");
  // Row 2 edited by hand since: its digest no longer holds.
  std::string s = t.sheet();
  s.replace(s.find("Smithers,73"), 11, "Smithers,74");
  t.t_.write("P.CSV", s);
  t.seen_clear();
  t.run({key::Esc});
  EXPECT_EQ(t.row_of(t.seen().at(0), 22), "Verifying row 2 of P.CSV: 2 records left");
  // --from starts at its row.
  t.seen_clear();
  t.run({key::Esc}, 3);
  EXPECT_EQ(t.row_of(t.seen().at(0), 22), "Verifying row 3 of P.CSV: 1 record left");
}

}  // namespace
}  // namespace entry
