// xelo-img's import over any text as JSON: a refusal, or an image file that
// the codec reads back to the same image with no error check reports (but
// the designer's own), that comes back byte for byte, and whose export an
// import takes again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "xeloimg/check.h"
#include "xeloimg/image.h"
#include "xeloimg/json.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  xeloimg::ImageDef img;
  if (!xeloimg::from_json(text, img).empty()) return 0;
  const std::string bytes = xeloimg::file_bytes(img);
  const xeloimg::Loaded l = xeloimg::load(bytes);
  check(l.read());
  check(xeloimg::first_change(img, l.image).empty());
  check(xeloimg::file_bytes(l.image) == bytes);
  for (const auto& f : xeloimg::check_image(bytes, l)) check(!f.error || f.designers);
  xeloimg::ImageDef again;
  check(xeloimg::from_json(xeloimg::to_json(l.image), again).empty());
  return 0;
}
