// xelo-img check at scale: the program over 1, 100 and 1,000 ten-page
// images against cat of the same files in the same iteration, and the
// check alone over images of 1 to 10 pages, per kilobyte.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "imagedef/imagedef.h"
#include "tests/support/temp_dir.h"
#include "xeloimg/check.h"
#include "xeloimg/image.h"

extern char** environ;

namespace {

constexpr int kMostImages = 1000;

// An image of `pages` pages that check passes: every line with a label and
// marks, a field on each line and a second on every fourth, of each type
// and with checks of each kind in turn, each named and in its own column.
imagedef::ImageDef sound_image(int pages) {
  imagedef::ImageDef img;
  img.pages = pages;
  int k = 0;
  const auto add = [&](int line, int col, int len, char mark, const char* type,
                       imagedef::Check check) {
    imagedef::FieldDef f;
    f.type = type, f.line = line, f.col = col, f.len = len, f.sheet_col = ++k, f.req = 'M';
    f.name = "F" + std::to_string(k);
    f.check = std::move(check);
    img.fields.push_back(f);
    img.lines[static_cast<size_t>(line - 1)].replace(static_cast<size_t>(col - 1),
                                                     static_cast<size_t>(len),
                                                     std::string(static_cast<size_t>(len), mark));
  };
  for (int n = 1; n <= 20 * pages; ++n) {
    std::string text = "Line " + std::to_string(n) + " of the order form:";
    text.resize(80, ' ');
    img.lines.push_back(text);
    switch (n % 4) {
      case 0:
        add(n, 30, 8, '%', "A", imagedef::Check::list("RED     BLUE    "));
        add(n, 50, 10, '&', "D", imagedef::Check::bounds("1/1/1990", "12/31/2030"));
        break;
      case 1:
        add(n, 30, 6, '!', "I", imagedef::Check::bounds("1", "999999"));
        break;
      case 2:
        add(n, 30, 12, '#', "N", imagedef::Check::bounds("NONE", "!B12"));
        break;
      default:
        add(n, 30, 20, '%', "A", imagedef::Check::none());
    }
  }
  return img;
}

// Runs argv to its end with its output thrown away; the seconds it took.
double run(const std::vector<std::string>& args) {
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto from = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int status = 0;
  if (posix_spawnp(&pid, argv[0], &io, nullptr, argv.data(), environ) != 0 ||
      waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    status = -1;
  const auto to = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&io);
  return status == -1 ? -1 : std::chrono::duration<double>(to - from).count();
}

// 1,000 ten-page images, each file of its own, written once.
struct Files {
  test_support::TempDir dir{"xeloimg_bench"};
  std::vector<std::string> paths;
  Files() {
    const std::string bytes = imagedef::encode(sound_image(10));
    for (int i = 0; i < kMostImages; ++i) {
      paths.push_back((dir / ("IMG" + std::to_string(i) + ".IMG")).string());
      test_support::write_file(paths.back(), bytes);
    }
  }
};

const Files& files() {
  static const auto f = std::make_unique<Files>();
  return *f;
}

// Each iteration runs check and cat over the same n files; the time is
// check's, beside it cat's and their ratio (the goal: at most 3).
void BM_CheckAgainstCat(benchmark::State& state) {
  const size_t n = static_cast<size_t>(state.range(0));
  std::vector<std::string> check = {XELO_IMG_PATH, "check"}, cat = {"cat"};
  for (size_t i = 0; i < n; ++i) {
    check.push_back(files().paths[i]);
    cat.push_back(files().paths[i]);
  }
  double check_s = 0, cat_s = 0;
  for (auto _ : state) {
    const double a = run(check), b = run(cat);
    if (a < 0 || b < 0) {
      state.SkipWithError("xelo-img check or cat failed");
      return;
    }
    state.SetIterationTime(a);
    check_s += a, cat_s += b;
  }
  const double it = static_cast<double>(state.iterations());
  state.counters["check_ms"] = 1e3 * check_s / it;
  state.counters["cat_ms"] = 1e3 * cat_s / it;
  state.counters["ratio"] = check_s / cat_s;
  state.counters["us_per_image"] = 1e6 * check_s / it / static_cast<double>(n);
}
BENCHMARK(BM_CheckAgainstCat)
    ->Arg(1)
    ->Arg(100)
    ->Arg(kMostImages)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The decode and every check of one image of 1 to 10 pages, in the
// program: the time per kilobyte stays flat as the image grows.
void BM_CheckBySize(benchmark::State& state) {
  const std::string bytes = imagedef::encode(sound_image(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    const xeloimg::Loaded l = xeloimg::load(bytes);
    auto found = xeloimg::check_image(bytes, l);
    if (!found.empty()) {
      state.SkipWithError("the image is not sound");
      return;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["s_per_KB"] = benchmark::Counter(
      static_cast<double>(bytes.size()) / 1e3,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["KB"] = static_cast<double>(bytes.size()) / 1e3;
}
BENCHMARK(BM_CheckBySize)->Arg(1)->Arg(2)->Arg(5)->Arg(10)->Unit(benchmark::kMicrosecond);

}  // namespace
