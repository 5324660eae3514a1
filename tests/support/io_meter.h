// What a piece of the test process read and how far its memory grew: the
// bytes read (/proc/self/io rchar) and the peak resident size, so a test
// can tell a bounded prefix from a file read whole without timing anything.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace test_support {

inline uint64_t bytes_read_so_far() {
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

inline uint64_t peak_resident_bytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<uint64_t>(u.ru_maxrss) * 1024;
}

// Started at construction; read() and grown() since then.
class IoMeter {
 public:
  IoMeter() : read_(bytes_read_so_far()), peak_(peak_resident_bytes()) {}
  uint64_t read() const { return bytes_read_so_far() - read_; }
  uint64_t grown() const { return peak_resident_bytes() - peak_; }

 private:
  uint64_t read_, peak_;
};

}  // namespace test_support
