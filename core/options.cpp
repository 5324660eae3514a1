#include "core/options.h"

namespace core {

namespace {

// The option as the user wrote it: the argument before next, or the one
// before that when the value stood apart.
std::string written(char* const* argv, int next, const char* value) {
  int i = next - 1;
  if (value != nullptr && argv[i] == value && i > 1) --i;
  const std::string a = argv[i];
  return a.substr(0, a.find('='));
}

}  // namespace

bool read_options(const std::vector<std::string>& args, const char* shorts, const option* longs,
                  const TakeOption& take, std::vector<std::string>& rest, std::string& why) {
  std::vector<std::string> copies{""};
  copies.insert(copies.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(copies.size());
  // getopt_long keeps its place in the C library; 0 starts it afresh, so a
  // command line can be read more than once in a process.
  optind = 0;
  opterr = 0;
  for (int code; (code = getopt_long(argc, argv.data(), shorts, longs, nullptr)) != -1;) {
    std::string as = written(argv.data(), optind, optarg);
    if (code == ':') {
      why = as + " needs a value";
      return false;
    }
    if (code == '?') {
      if (as.rfind("--", 0) != 0 && optopt > 0 && optopt < 128)
        as = std::string("-") + static_cast<char>(optopt);
      why = "unknown or ambiguous option: " + as;
      return false;
    }
    if (!take(code, optarg ? optarg : "", as, why)) return false;
  }
  rest.assign(argv.begin() + optind, argv.begin() + argc);
  return true;
}

}  // namespace core
