// xelo-img's check, export and pages over any bytes as an image file: they
// must end in findings or a refusal, never in a fault.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "xeloimg/check.h"
#include "xeloimg/image.h"
#include "xeloimg/json.h"
#include "xeloimg/render.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!xeloimg::looks_like_image(bytes)) return 0;
  const xeloimg::Loaded l = xeloimg::load(bytes);
  // Every finding names a record the codec began.
  const int records = static_cast<int>(l.decoded.reads.size());
  for (const auto& f : xeloimg::check_image(bytes, l))
    check(f.record >= 1 && f.record <= records && !f.text.empty());
  if (!l.read()) return 0;
  const int rewritten = xeloimg::first_rewritten_record(bytes, l);
  check(rewritten >= 0 && rewritten <= records);
  check((rewritten == 0) == (xeloimg::file_bytes(l.image) == bytes));
  // What an import takes of the export is the image itself.
  xeloimg::ImageDef back;
  if (xeloimg::from_json(xeloimg::to_json(l.image), back).empty())
    check(xeloimg::first_change(back, l.image).empty());
  for (int p = 1; p <= l.image.pages; ++p) xeloimg::show_page(l.image, p, true);
  xeloimg::html_page(l.image, "FUZZ");
  return 0;
}
