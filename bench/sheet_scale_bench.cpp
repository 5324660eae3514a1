// xelo-entry's CSV sheet at 1,000 and 100,000 rows (and 1,000,000 with
// --large), with 0, 1 and 2 unique columns, each step against the least
// the host can do for it, timed in the same iterations:
//   start  the sheet read and indexed  vs  its line ends counted (wc -l)
//   store  every F10 of a run, the first apart  vs  a locked append + flush
//   edit   --row N stored  vs  the file read, rewritten, flushed, renamed
// and the memory of the unique index per value: the peak of a start with
// the index less the peak of one without, in a process of its own.
// --quick: 1,000 rows, few iterations, for the test run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/count_lines.h"
#include "records/csv_sheet.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kStores = 10;  // F10s in a run: the first and nine later ones

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// This thread's CPU time in ms: a store's own work, without the disk's
// flush, whose time varies by itself from one store to the next.
double cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A record of row r (from 2): about 90 bytes, its first cell quoted.
std::string row_text(int r, int qty) {
  char line[160];
  const int i = r - 1;
  const int n = std::snprintf(line, sizeof line,
                              "\"Customer %d, Ltd\",%d,%d,%d.%02d,2026-%02d-%02d,a note of "
                              "some length for row %d\r\n",
                              i, 100000 + i, qty, i % 1000, i % 100, i % 12 + 1, i % 28 + 1, i);
  return std::string(line, static_cast<size_t>(n));
}

void make_sheet(const fs::path& p, int records) {
  std::ofstream out(p, std::ios::binary);
  out << "NAME,ID,QTY,PRICE,WHEN,NOTE\r\n";
  for (int r = 2; r <= records + 1; ++r) out << row_text(r, r % 50);
}

// The unique columns: ID from 1, NAME too from 2.
std::vector<records::Column> columns(int unique) {
  using K = records::ValueKind;
  return {{"NAME", 1, K::kText, unique >= 2, 30}, {"ID", 2, K::kInteger, unique >= 1, 8},
          {"QTY", 3, K::kInteger, false, 4},      {"PRICE", 4, K::kNumber, false, 8},
          {"WHEN", 5, K::kDate, false, 10},       {"NOTE", 6, K::kText, false, 30}};
}

records::Record record(int id, int qty) {
  return records::Record{{"Customer " + std::to_string(id) + ", new", std::to_string(id),
                          std::to_string(qty), "12.5", "2026-12-25", "stored by the bench"}};
}

struct Sheets {
  test_support::TempDir dir{"xentryscale"};
  fs::path of(int rows) {
    const fs::path p = dir / ("S" + std::to_string(rows) + ".CSV");
    if (!fs::exists(p)) make_sheet(p, rows);
    return p;
  }
  // A copy of its own, for a benchmark that writes.
  fs::path copy(int rows, const std::string& what) {
    const fs::path p = dir / (what + std::to_string(rows) + ".CSV");
    fs::copy_file(of(rows), p, fs::copy_options::overwrite_existing);
    fs::remove(records::CsvSheet::lock_path(p));
    // On the disk before the clock runs: the first flush is not the copy's.
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    ::fsync(fd);
    ::close(fd);
    return p;
  }
};

Sheets& sheets() {
  static Sheets s;
  return s;
}

// The peak resident size of a process of its own that only opens the
// sheet, as it tells it (its VmHWM: the memory before its exec is not its).
double peak_of_start(const fs::path& sheet, int unique) {
  const std::string cmd = fs::read_symlink("/proc/self/exe").string() + " --peak '" +
                          sheet.string() + "' " + std::to_string(unique);
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return 0;
  double kb = 0;
  if (std::fscanf(p, "%lf", &kb) != 1) kb = 0;
  return ::pclose(p) == 0 ? kb * 1024 : 0;
}

// The peak of this process, in kB.
long own_peak_kb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long kb = 0;
  while (status >> key)
    if (key == "VmHWM:" && status >> kb) return kb;
  return 0;
}

void start(benchmark::State& state, int rows, int unique) {
  const fs::path sheet = sheets().of(rows);
  std::vector<double> mine, stand_in;
  for (auto _ : state) {
    auto t0 = Clock::now();
    records::CsvSheet s(sheet);
    const std::string why = s.open(columns(unique), {}, 0);
    mine.push_back(ms_since(t0));
    if (!why.empty()) state.SkipWithError(why.c_str());
    benchmark::DoNotOptimize(s.next_row());
    t0 = Clock::now();
    benchmark::DoNotOptimize(count_lines(sheet.c_str()));
    stand_in.push_back(ms_since(t0));
    state.SetIterationTime(mine.back() / 1e3);
  }
  state.counters["wc_ms"] = median(stand_in);
  state.counters["x_wc"] = median(mine) / median(stand_in);
  if (unique > 0) {
    const double with = peak_of_start(sheet, unique), without = peak_of_start(sheet, 0);
    state.counters["B_per_value"] = (with - without) / (static_cast<double>(rows) * unique);
  }
}

// A store as the least a clerk's program must do: the lock, one append,
// the flush.
double stand_in_store(const fs::path& file, const fs::path& lock, const std::string& row) {
  const auto t0 = Clock::now();
  const int l = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ::flock(l, LOCK_EX);
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  const bool ok = ::write(fd, row.data(), row.size()) == static_cast<ssize_t>(row.size()) &&
                  ::fdatasync(fd) == 0;
  ::close(fd);
  ::close(l);
  return ok ? ms_since(t0) : 0;
}

void stores(benchmark::State& state, int rows, int unique) {
  const fs::path sheet = sheets().copy(rows, "STORE");
  // A sheet in use has its lock file from its first store ever; making that
  // file is the file system's cost of one store in a sheet's life, not of
  // the first store of each clerk's run, which is what is measured here.
  ::close(
      ::open(records::CsvSheet::lock_path(sheet).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644));
  const fs::path other = sheets().dir / "APPEND.CSV", other_lock = sheets().dir / "APPEND.lock";
  std::vector<double> first, later, stand_in, first_cpu, later_cpu;
  int id = 10000000;
  for (auto _ : state) {
    records::CsvSheet s(sheet);
    if (!s.open(columns(unique), {}, 0).empty()) state.SkipWithError("cannot open the sheet");
    // The disk's first flush after the start's long read costs whoever
    // comes first, the stand-in as much as a store: it is not timed.
    stand_in_store(other, other_lock, row_text(id, 0));
    double all = 0;
    for (int k = 0; k < kStores; ++k) {
      ++id;
      const double c0 = cpu_ms();
      const auto t0 = Clock::now();
      const records::StoreResult r = s.store(record(id, k), 0, {});
      const double ms = ms_since(t0);
      (k == 0 ? first_cpu : later_cpu).push_back(cpu_ms() - c0);
      if (r.outcome != records::StoreResult::Outcome::kStored) state.SkipWithError("not stored");
      (k == 0 ? first : later).push_back(ms);
      all += ms;
      stand_in.push_back(stand_in_store(other, other_lock, row_text(id, k)));
    }
    state.SetIterationTime(all / kStores / 1e3);
  }
  const double m = median(later);
  state.counters["first_ms"] = *std::max_element(first.begin(), first.end());
  state.counters["later_median_ms"] = m;
  state.counters["first_x_median"] = state.counters["first_ms"] / m;
  state.counters["worst_x_median"] = std::max(*std::max_element(later.begin(), later.end()),
                                              *std::max_element(first.begin(), first.end())) /
                                     m;
  state.counters["first_cpu_x_median"] =
      *std::max_element(first_cpu.begin(), first_cpu.end()) / median(later_cpu);
  state.counters["append_ms"] = median(stand_in);
  state.counters["x_append"] = m / median(stand_in);
}

// An edit as the least it can be: the whole file read, written to a new
// file with the row in its place, flushed and renamed over the old.
double stand_in_edit(const fs::path& file, size_t at, size_t old_len, const std::string& row) {
  const auto t0 = Clock::now();
  const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  const auto size = static_cast<size_t>(fs::file_size(file));
  const auto buf = std::make_unique_for_overwrite<char[]>(size);
  size_t got = 0;
  for (ssize_t n; got < size && (n = ::read(in, buf.get() + got, size - got)) > 0;)
    got += static_cast<size_t>(n);
  ::close(in);
  std::string tmp = (file.parent_path() / ".standin.XXXXXX").string();
  const int out = ::mkstemp(tmp.data());
  bool ok = got == size && ::write(out, buf.get(), at) == static_cast<ssize_t>(at) &&
            ::write(out, row.data(), row.size()) == static_cast<ssize_t>(row.size()) &&
            ::write(out, buf.get() + at + old_len, size - at - old_len) ==
                static_cast<ssize_t>(size - at - old_len) &&
            ::fsync(out) == 0;
  ::close(out);
  ok = ok && ::rename(tmp.c_str(), file.c_str()) == 0;
  return ok ? ms_since(t0) : 0;
}

void edit(benchmark::State& state, int rows, int unique) {
  const fs::path sheet = sheets().copy(rows, "EDIT");
  const int row = rows / 2 + 1;
  // Where the row stands: the header and the rows before it.
  size_t at = std::string("NAME,ID,QTY,PRICE,WHEN,NOTE\r\n").size();
  for (int r = 2; r < row; ++r) at += row_text(r, r % 50).size();
  std::vector<double> mine, stand_in;
  int qty = 0;
  for (auto _ : state) {
    records::CsvSheet s(sheet);
    if (!s.open(columns(unique), {}, row).empty()) state.SkipWithError("cannot open the sheet");
    const std::vector<std::string> v = s.edit_values();
    records::Record r;
    for (const std::string& x : v) r.values.emplace_back(x);
    r.values[2] = std::to_string(++qty % 50);
    const auto t0 = Clock::now();
    if (s.store(r, row, {}).outcome != records::StoreResult::Outcome::kStored)
      state.SkipWithError("not stored");
    mine.push_back(ms_since(t0));
    const std::string bytes = row_text(row, qty % 50);
    stand_in.push_back(stand_in_edit(sheet, at, bytes.size(), bytes));
    state.SetIterationTime(mine.back() / 1e3);
  }
  state.counters["rewrite_ms"] = median(stand_in);
  state.counters["x_rewrite"] = median(mine) / median(stand_in);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--peak") == 0) {
    records::CsvSheet s(argv[2]);
    if (!s.open(columns(std::atoi(argv[3])), {}, 0).empty()) return 1;
    std::printf("%ld\n", own_peak_kb());
    return 0;
  }
  bool quick = false, large = false;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0)
      quick = true;
    else if (std::strcmp(argv[i], "--large") == 0)
      large = true;
    else
      rest.push_back(argv[i]);
  }
  std::vector<int> sizes = {1000};
  if (!quick) sizes.push_back(100000);
  if (large) sizes.push_back(1000000);
  for (const int rows : sizes) {
    const int many = quick ? 2 : rows <= 1000 ? 100 : rows <= 100000 ? 10 : 3;
    for (int unique = 0; unique <= 2; ++unique) {
      const std::string tail = "/" + std::to_string(rows) + "/unique:" + std::to_string(unique);
      benchmark::RegisterBenchmark(("start" + tail).c_str(), start, rows, unique)
          ->Iterations(many)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("stores" + tail).c_str(), stores, rows, unique)
          ->Iterations(quick ? 1 : 3)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark(("edit" + tail).c_str(), edit, rows, unique)
          ->Iterations(quick ? 1 : std::min(many, 10))
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
