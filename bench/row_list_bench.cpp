// The record list of xelo-entry's F3 over 100,000 records: its open (the
// CSV sheet's values read, the lines made and lowered) and each key typed
// into its search, against the 50 ms a clerk should wait at most; and,
// with --table, the same screenful asked of a PostgreSQL table on a
// private cluster (a common text, a rare one, none).
//   row_list_bench [--quick] [--table] [benchmark flags]
// --quick: 1,000 records, for the test run.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "records/csv_sheet.h"
#include "records/row_list.h"
#include "tests/support/temp_dir.h"
#ifdef XELO_BENCH_TABLE
#include "records/pg_schema.h"
#include "records/pg_sheet.h"
#include "records/tests/pg_cluster.h"
#endif

namespace {

namespace fs = std::filesystem;
using K = records::ValueKind;

// Names and order are those of the header that CsvSheetFile writes, and of the SELECT list that
// fills the table; a change here must be made in both.
const std::vector<records::Column> kColumns = {
    {"NAME", 1, K::kText, false, 30},  {"ID", 2, K::kInteger, true, 8},
    {"QTY", 3, K::kInteger, false, 4}, {"PRICE", 4, K::kNumber, false, 8},
    {"WHEN", 5, K::kDate, false, 10},  {"NOTE", 6, K::kText, false, 30}};

// The keys typed, one search after each.
constexpr char kTyped[] = "customer 4711";

// Set by main before a benchmark runs. csv() and table() read it once, when first called, so a
// later change would not reach them.
int g_records = 100000;

// Row 1 is "Customer 1, Ltd",100001,1,1.01,2026-02-02 and the note. The name is quoted for its
// comma, and the day stays within 1 to 28, so it exists in each month. The longest row fits the
// buffer, which the use of n as a length depends on.
std::string row_text(int i) {
  char line[160];
  const int n = std::snprintf(line, sizeof line,
                              "\"Customer %d, Ltd\",%d,%d,%d.%02d,2026-%02d-%02d,a note of "
                              "some length for row %d\r\n",
                              i, 100000 + i, i % 50, i % 1000, i % 100, i % 12 + 1, i % 28 + 1, i);
  return std::string(line, static_cast<size_t>(n));
}

class CsvSheetFile {
 public:
  // The stream is local to the constructor, so the file is flushed and closed before path() can be
  // given to a sheet.
  CsvSheetFile() : dir_("row_list_bench") {
    std::ofstream out(path(), std::ios::binary);
    out << "NAME,ID,QTY,PRICE,WHEN,NOTE\r\n";
    for (int i = 1; i <= g_records; ++i) out << row_text(i);
  }
  fs::path path() const { return dir_.path() / "ORDERS.CSV"; }

 private:
  test_support::TempDir dir_;
};

// Written at the first call and shared by the CSV benchmarks; the directory object lives until the
// program ends.
CsvSheetFile& csv() {
  static CsvSheetFile f;
  return f;
}

std::unique_ptr<records::Sheet> open_csv() {
  auto s = std::make_unique<records::CsvSheet>(csv().path());
  if (std::string why = s->open(kColumns, {}, 0); !why.empty()) std::abort();
  return s;
}

void BM_CsvListOpen(benchmark::State& state) {
  auto sheet = open_csv();
  for (auto _ : state) {
    std::string why;
    // The sheet is opened outside the loop. A round times the making of the list, its last
    // screenful, and also the list's destruction at the end of the round.
    auto list = records::open_row_list(*sheet, kColumns, why);
    benchmark::DoNotOptimize(list->before(INT_MAX, 22));
  }
  state.counters["records"] = g_records;
}

// Key n of kTyped: the search of its first n characters, from the list
// that the first n - 1 left, and the screenful it shows.
void BM_CsvSearchKey(benchmark::State& state) {
  auto sheet = open_csv();
  std::string why;
  auto list = records::open_row_list(*sheet, kColumns, why);
  const auto n = static_cast<size_t>(state.range(0));
  // n runs from 1 to 13, the length of kTyped, so this stays inside the array.
  const std::string typed(kTyped, n);
  for (auto _ : state) {
    state.PauseTiming();
    // Puts the list back one key, untimed. For n = 10 it holds "customer " and the timed search is
    // "customer 4"; for n = 1 it goes back to the empty search. Without this the second round
    // would search for the text already set.
    list->search(typed.substr(0, n - 1));
    state.ResumeTiming();
    list->search(typed);
    benchmark::DoNotOptimize(list->before(INT_MAX, 22));
  }
  state.SetLabel("\"" + typed + "\"");
}

// Backspace: a wider search, from every record again.
void BM_CsvSearchBackspace(benchmark::State& state) {
  auto sheet = open_csv();
  std::string why;
  auto list = records::open_row_list(*sheet, kColumns, why);
  for (auto _ : state) {
    state.PauseTiming();
    // Narrowed again in each round, so that the timed search is a widening one and not a repeat of
    // "custo".
    list->search("custom");
    state.ResumeTiming();
    list->search("custo");
    benchmark::DoNotOptimize(list->before(INT_MAX, 22));
  }
}

#ifdef XELO_BENCH_TABLE
// The sheet is declared after the cluster and so destroyed before it, while the server it uses is
// still there. A non-empty why means the set-up stopped, perhaps with no sheet at all: look at it
// before using sheet.
struct Table {
  std::unique_ptr<records_test::PgCluster> cluster;
  std::unique_ptr<records::PgSheet> sheet;
  std::string why;
};

Table& table() {
  static Table t = [] {
    Table t;
    t.cluster = std::make_unique<records_test::PgCluster>(records_test::ClusterOptions{true, 40});
    if (!(t.why = t.cluster->why()).empty()) return t;
    t.sheet = std::make_unique<records::PgSheet>(t.cluster->conninfo(), "orders");
    if (!(t.why = t.sheet->open(kColumns, {}, 0)).empty()) return t;
    // Record 0 goes through the sheet first, because the INSERT below needs the table and its
    // columns to be there. It has ID 100000, and the INSERT goes on from 100001, so the unique IDs
    // do not clash.
    records::Record first{{std::string("Customer 0, Ltd"), std::string("100000"), std::nullopt,
                           std::nullopt, std::nullopt, std::nullopt}};
    t.sheet->store(first, 0, {});
    std::string cols;
    for (const auto& c : kColumns)
      cols += (cols.empty() ? "\"" : ", \"") + records::column_name(c) + "\"";
    // Adds g_records - 1 rows, which with record 0 makes g_records. Dividing by 100.0 keeps the
    // cents: i = 1234 gives 234 + 0.34 = 234.34, where a whole-number division would give 234.
    // ANALYZE gives the planner figures for the new rows.
    t.why = t.cluster->sql(
        "INSERT INTO orders (" + cols +
        ") SELECT 'Customer ' || i || ', Ltd', 100000 + i, i % 50, (i % 1000) + (i % 100) / 100.0, "
        "date '2026-01-01' + (i % 300), 'a note of some length for row ' || i "
        "FROM generate_series(1, " +
        std::to_string(g_records - 1) + ") i; ANALYZE orders");
    // The rows were inserted past the sheet, so it is refreshed before a list is made from it.
    if (t.why.empty()) t.why = t.sheet->refresh();
    return t;
  }();
  return t;
}

// One screenful as the list asks it: the last 22 records holding text.
void BM_TablePage(benchmark::State& state, const char* text) {
  // The first call builds the cluster and its rows; this and the search stand before the loop and
  // are not timed.
  Table& t = table();
  if (!t.why.empty()) {
    state.SkipWithError(t.why.c_str());
    return;
  }
  std::string why;
  auto list = records::open_row_list(*t.sheet, kColumns, why);
  list->search(text);
  for (auto _ : state) {
    const auto page = list->before(INT_MAX, 22);
    benchmark::DoNotOptimize(page);
    if (!list->error().empty()) state.SkipWithError(list->error().c_str());
  }
}
#endif

}  // namespace

int main(int argc, char** argv) {
  bool table_too = false;
  // The program's own two flags are kept from the library's parser. argv[0] passes through and
  // stays first, where Initialize expects the program's name.
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0)
      g_records = 1000;
    else if (std::strcmp(argv[i], "--table") == 0)
      table_too = true;
    else
      args.push_back(argv[i]);
  }
  benchmark::RegisterBenchmark("CsvListOpen", BM_CsvListOpen)->Unit(benchmark::kMillisecond);
  // One benchmark for each key, 1 to 13.
  benchmark::RegisterBenchmark("CsvSearchKey", BM_CsvSearchKey)
      ->DenseRange(1, static_cast<int>(std::strlen(kTyped)))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CsvSearchBackspace", BM_CsvSearchBackspace)
      ->Unit(benchmark::kMillisecond);
#ifdef XELO_BENCH_TABLE
  if (table_too) {
    benchmark::RegisterBenchmark("TablePage/all", BM_TablePage, "")->Unit(benchmark::kMillisecond);
    // Among 100,000 records this text is in customers 9, 90 to 99, 900 to 999 and so on, 11,111 in
    // all, far more than a screenful.
    benchmark::RegisterBenchmark("TablePage/common", BM_TablePage, "customer 9")
        ->Unit(benchmark::kMillisecond);
    // The comma ends the number, so only customer 4711 fits, not 47110. With --quick the numbers
    // stop at 999 and nothing is found.
    benchmark::RegisterBenchmark("TablePage/rare", BM_TablePage, "customer 4711,")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("TablePage/none", BM_TablePage, "zzz")
        ->Unit(benchmark::kMillisecond);
  }
#else
  // Only a notice: the CSV benchmarks still run.
  if (table_too) std::printf("built without libpq: no table to list\n");
#endif
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
