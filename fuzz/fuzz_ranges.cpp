// The ranges file over any bytes: nothing may fault; a file read gives
// names of 1 to 15 characters in capitals and rectangles inside A1:IV8192
// with their first corner at the top left; a refusal names its line.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "records/ranges.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  records::Ranges ranges;
  std::string why;
  if (!records::read_ranges(text, ranges, why)) {
    if (why.rfind("line ", 0) != 0) std::abort();
    return 0;
  }
  for (const auto& [name, r] : ranges) {
    if (name.empty() || name.size() > 15) std::abort();
    for (char ch : name)
      if (std::islower(static_cast<unsigned char>(ch))) std::abort();
    if (r.first.col < 1 || r.last.col > 256 || r.first.row < 1 || r.last.row > 8192) std::abort();
    if (r.first.col > r.last.col || r.first.row > r.last.row) std::abort();
    records::Ranges one;
    if (!records::read_ranges(name + "=" + records::range_name(r), one, why)) std::abort();
    if (one.at(name) != r) std::abort();
  }
  return 0;
}
