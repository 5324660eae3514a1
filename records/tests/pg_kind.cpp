// The database kind of sheet for the shared cases: the table "test" of the
// binary's private cluster, made afresh for each case.
#include "records/charset.h"
#include "records/pg_sheet.h"
#include "records/tests/pg_env.h"
#include "records/tests/sheet_kinds.h"

namespace records::testing {
namespace {

using records_test::PgEnvironment;

class PgKind : public SheetKind {
 public:
  std::string name() const override { return "postgresql"; }
  std::string missing() const override {
    const std::string& why = db().why();
    return why.find("skipped") != std::string::npos ? why : "";
  }
  bool other_cells() const override { return false; }

  void fill(const std::vector<Column>& columns, const Rows& records) override {
    columns_ = columns;
    ASSERT_TRUE(db().running() || db().start()) << "the cluster does not run: " << db().why();
    ASSERT_EQ(db().sql("DROP TABLE IF EXISTS test"), "");
    if (records.empty()) return;
    PgSheet s(db().conninfo(), "test");
    ASSERT_EQ(s.open(columns, {}, 0), "");
    for (const auto& cells : records) {
      Record rec;
      for (size_t col = 1; col <= cells.size(); ++col)
        if (!cells[col - 1].empty() && field_at(static_cast<int>(col)) < 0)
          ADD_FAILURE() << "a table holds no cell of column " << col;
      for (const Column& c : columns_)
        rec.values.push_back(c.sheet_col <= static_cast<int>(cells.size())
                                 ? cells[static_cast<size_t>(c.sheet_col - 1)]
                                 : "");
      const StoreResult r = s.store(rec, 0, {});
      ASSERT_EQ(r.outcome, StoreResult::Outcome::kStored) << r.words;
    }
  }
  std::unique_ptr<Sheet> sheet() override {
    return std::make_unique<PgSheet>(db().conninfo(), "test");
  }
  std::string at(int row, int col) override {
    const int k = field_at(col);
    if (k < 0) return "";
    const Column& c = columns_[static_cast<size_t>(k)];
    if (row == 1) return rows() > 0 ? c.name : "";
    return from_utf8(db().query("SELECT \"" + column_name(c) + "\" FROM test WHERE " + kRowColumn +
                                " = " + std::to_string(row)));
  }
  int rows() override {
    if (db().query("SELECT to_regclass('test')::text").empty()) return 0;
    return std::stoi(db().query("SELECT count(*) FROM test")) + 1;
  }

 private:
  static records_test::PgCluster& db() { return PgEnvironment::cluster(); }
  int field_at(int col) const {
    for (size_t k = 0; k < columns_.size(); ++k)
      if (columns_[k].sheet_col == col) return static_cast<int>(k);
    return -1;
  }
  std::vector<Column> columns_;
};

}  // namespace

std::vector<KindMaker> sheet_kinds() {
  return {{"postgresql", [] { return std::make_unique<PgKind>(); }}};
}

}  // namespace records::testing
