// The block file parser over any bytes: a block it accepts is written back
// unchanged, and a text set on it travels through a write and a parse.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame/handover.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  frame::Handover hb;
  std::string why;
  if (!frame::Handover::parse(bytes, hb, why)) {
    check(!why.empty());
    return 0;
  }
  check(hb.serialize() == bytes);
  for (auto it : {frame::Item::answer_queue, frame::Item::data_path, frame::Item::home_path,
                  frame::Item::printer_device, frame::Item::image_name})
    (void)hb.get_text(it);

  hb.set_text(frame::Item::image_name, "FUZZED");
  hb.set_int(frame::Item::quit_code, -14);
  const std::vector<uint8_t> again = hb.serialize();
  frame::Handover back;
  check(frame::Handover::parse(again, back, why));
  check(back.get_int(frame::Item::quit_code) == -14);
  if (again.size() <= 0xFFFF) check(back.get_text(frame::Item::image_name) == "FUZZED");
  return 0;
}
