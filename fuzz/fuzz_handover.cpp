// The block file parser over any bytes: a block it accepts is written back
// unchanged, and a text set on it travels through a write and a parse.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/handover.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  core::Handover hb;
  std::string why;
  if (!core::Handover::parse(bytes, hb, why)) {
    check(!why.empty());
    return 0;
  }
  check(hb.serialize() == bytes);
  for (auto it : {core::Item::answer_queue, core::Item::data_path, core::Item::home_path,
                  core::Item::printer_device, core::Item::image_name})
    (void)hb.get_text(it);

  hb.set_text(core::Item::image_name, "FUZZED");
  hb.set_int(core::Item::quit_code, -14);
  const std::vector<uint8_t> again = hb.serialize();
  core::Handover back;
  check(core::Handover::parse(again, back, why));
  check(back.get_int(core::Item::quit_code) == -14);
  if (again.size() <= 0xFFFF) check(back.get_text(core::Item::image_name) == "FUZZED");
  return 0;
}
