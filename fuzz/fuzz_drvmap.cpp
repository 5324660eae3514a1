// GO over any bytes as the drive mapping table: the first byte names the
// drive letter (a letter stands for itself, any other byte counts round the
// alphabet), the rest is the table. The letter is looked up and a file
// opened through it; nothing may fault, nothing may open outside drive C:,
// and drive and directory must be as before.
//
// One letter a run, not all 26: every lookup opens the table twice and
// resolves each path one component at a time, so 26 letters through three
// routines cost some 800 file system calls a run and held the target near
// a hundred runs a second. The fuzzer reaches every letter by the first
// byte.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/keys.h"
#include "console/screen.h"
#include "core/context.h"
#include "dos/dos.h"
#include "fileaccess/go.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The directory the mapped drives point into, with a file to open there.
const fs::path& with_data_dir(const fs::path& root) {
  fs::create_directories(root / "DATA" / "SUB");
  test_support::write_file(root / "DATA" / "X.TXT", "x\r\n");
  return root;
}

void check(bool ok) {
  if (!ok) std::abort();
}

// The drive letter the first byte names.
char letter_of(uint8_t b) {
  const int up = std::toupper(b);
  return static_cast<char>('A' + ((up - 'A') % 26 + 26) % 26);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const test_support::TempDir dir("fuzz_drvmap");
  static const fs::path& root = with_data_dir(dir.path());
  if (size == 0) return 0;
  const std::string d(1, letter_of(data[0]));
  test_support::write_file(root / "GDRVTBL.1",
                           std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  console::Screen screen;
  console::ScriptedKeys keys;
  dos::Dos dos(root, &screen);
  core::Context c(screen, keys, dos);
  std::string drive, mapped_dir;
  int status = -1;
  fileaccess::DRVMAP(c, 15, d, drive, mapped_dir, status);
  check(status == 0 || status == 1);
  check(!dos.is_open(15));
  std::string path = d + ":X.TXT";
  fileaccess::MAPPATH(c, path);
  check(!dos.is_open(15));
  const int err = fileaccess::go(c, d + ":X.TXT", 2, 0, "I");
  if (err == 0) {
    check(dos.is_open(2));
    dos.close(2);
  }
  check(dos.current_drive() == 2 && dos.current_dir().empty());
  for (const auto& e : fs::directory_iterator(root))
    check(e.path().filename() == "GDRVTBL.1" || e.path().filename() == "DATA");
  return 0;
}
