// xelo-entry at scale: a sheet of 100,000 rows with a unique field. The
// start (the sheet read, the unique column and the cells of a bound
// indexed), a store (the index kept, only the rows others added since read
// again, the row written and flushed to the disk), and the memory the
// index takes: it grows with the indexed columns, not with the sheet.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "records/csv_sheet.h"

namespace {

namespace fs = std::filesystem;
constexpr int kRows = 100000;

// The header and kRows records of six columns, the unique ID in B.
fs::path make_sheet(const fs::path& dir) {
  const fs::path p = dir / "BIG.CSV";
  std::ofstream out(p, std::ios::binary);
  out << "NAME,ID,QTY,PRICE,WHEN,NOTE\r\n";
  char line[160];
  for (int i = 1; i <= kRows; ++i) {
    const int n =
        std::snprintf(line, sizeof line,
                      "\"Customer %d, Ltd\",%d,%d,%d.%02d,2026-%02d-%02d,a note of some "
                      "length for row %d\r\n",
                      i, 100000 + i, i % 50, i % 1000, i % 100, i % 12 + 1, i % 28 + 1, i);
    out.write(line, n);
  }
  return p;
}

struct Dir {
  Dir() {
    char tmpl[] = "/tmp/xentrybenchXXXXXX";
    path = mkdtemp(tmpl);
    sheet = make_sheet(path);
  }
  ~Dir() { fs::remove_all(path); }
  fs::path path, sheet;
};

Dir& shared_dir() {
  static Dir d;
  return d;
}

// The unique columns: ID from 1, NAME too from 2.
std::vector<records::Column> columns(int unique) {
  using K = records::ValueKind;
  return {{"NAME", 1, K::kText, unique >= 2}, {"ID", 2, K::kInteger, unique >= 1},
          {"QTY", 3, K::kInteger, false},     {"PRICE", 4, K::kNumber, false},
          {"WHEN", 5, K::kDate, false},       {"NOTE", 6, K::kText, false}};
}

records::Lookups lookups() {
  records::Lookups l;
  l.cells = {{3, 2}, {3, 50000}};  // bounds from cells
  return l;
}

// What the heap holds, the large blocks malloc maps apart included.
size_t heap_in_use() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

records::Record record(int id) {
  return records::Record{
      {"A new customer, Ltd", std::to_string(id), "7", "12.5", "2026-12-25", ""}};
}

void BM_StartOnAHundredThousandRows(benchmark::State& state) {
  const int unique = static_cast<int>(state.range(0));
  size_t heap = 0;
  for (auto _ : state) {
    const size_t before = heap_in_use();
    auto s = std::make_unique<records::CsvSheet>(shared_dir().sheet);
    const std::string why = s->open(columns(unique), lookups(), 0);
    if (!why.empty()) state.SkipWithError(why.c_str());
    heap = heap_in_use() - before;
    benchmark::DoNotOptimize(s->held(1, "150000", 0));
  }
  state.counters["rows"] = kRows;
  state.counters["index_MB"] = static_cast<double>(heap) / 1e6;
  state.counters["unique_columns"] = unique;
}
BENCHMARK(BM_StartOnAHundredThousandRows)->Arg(1)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// Each store appends a row to a sheet of 100,000 rows; another clerk's
// rows (state.range(0) of them) come between two stores and are read.
void BM_StoreIntoAHundredThousandRows(benchmark::State& state) {
  Dir d;
  records::CsvSheet mine(d.sheet), other(d.sheet);
  if (!mine.open(columns(1), lookups(), 0).empty() || !other.open(columns(1), lookups(), 0).empty())
    state.SkipWithError("cannot open the sheet");
  int id = 500000;
  for (auto _ : state) {
    state.PauseTiming();
    for (int k = 0; k < state.range(0); ++k) other.store(record(++id), 0, {});
    state.ResumeTiming();
    const records::StoreResult r = mine.store(record(++id), 0, {});
    if (r.outcome != records::StoreResult::Outcome::kStored) state.SkipWithError("not stored");
  }
  state.counters["others_rows"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_StoreIntoAHundredThousandRows)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);

// A value looked up in the unique column as the cursor leaves the field.
void BM_UniqueLookup(benchmark::State& state) {
  records::CsvSheet s(shared_dir().sheet);
  if (!s.open(columns(1), lookups(), 0).empty()) state.SkipWithError("cannot open");
  int i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(s.held(1, std::to_string(100000 + (++i % kRows)), 0));
}
BENCHMARK(BM_UniqueLookup)->Unit(benchmark::kMicrosecond);

}  // namespace
