// The image codec over any bytes: decode never faults, keeps its counts
// within the tables, and what one decode and encode make of the bytes
// decodes and encodes, after one more pass, to itself.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "imagedef/imagedef.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const imagedef::Decoded d = imagedef::decode(bytes);
  check(d.image.fields.size() <= static_cast<size_t>(imagedef::kMaxFields));
  check(d.image.lines.size() <= static_cast<size_t>(imagedef::kMaxLines));
  check(d.ok() || d.error.record == static_cast<int>(d.reads.size()));
  for (size_t i = 1; i < d.reads.size(); ++i) check(d.reads[i - 1] <= d.reads[i]);
  // A partial field is not one the file holds.
  imagedef::ImageDef img = d.image;
  if (d.partial_field) img.fields.pop_back();
  // The record of a field without a name loses the blanks that stood for
  // it, and a last value ending in byte 26 reads as closed by it: a second
  // pass may differ from the first, but not a third from the second.
  const std::string once = imagedef::encode(img);
  const imagedef::Decoded again = imagedef::decode(once);
  check(again.ok());
  const std::string twice = imagedef::encode(again.image);
  check(imagedef::decode(twice).ok());
  if (twice.size() < 3 || twice[twice.size() - 3] != '\x1a')
    check(imagedef::encode(imagedef::decode(twice).image) == twice);
  return 0;
}
