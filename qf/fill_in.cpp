#include "qf/fill_in.h"

#include <cstring>

#include "core/entry_counts.h"
#include "qf/qf_text.h"

namespace qf {

std::vector<std::string> fill_in_args(const std::filesystem::path& drive_c, const MenuValues& v,
                                      std::string& why) {
  const std::filesystem::path p = image_file_on_c(drive_c, v.image_name);
  if (p.empty()) {
    why = v.image_name + ".IMG is not on drive C: to fill in; design and save it first";
    return {};
  }
  const Colours& k = v.colours;
  const std::string colours = std::to_string(k.background) + "," + std::to_string(k.text) + "," +
                              std::to_string(k.highlight) + "," + std::to_string(k.error) + "," +
                              std::to_string(k.prompt);
  // "--" first: an image whose name begins with "-" is no option.
  return {"--colours", colours, "--", p.string()};
}

namespace {

// The last line it said, as a screen row shows it: no control characters.
std::string last_line(const std::string& said) {
  size_t end = said.find_last_not_of("\r\n");
  if (end == std::string::npos) return {};
  const size_t start = said.find_last_of('\n', end);
  std::string line = said.substr(start == std::string::npos ? 0 : start + 1,
                                 end + 1 - (start == std::string::npos ? 0 : start + 1));
  return printable_text(line);
}

}  // namespace

std::string fill_in_result(const std::filesystem::path& image, int status,
                           const std::string& said) {
  if (status < 0) return "cannot start xelo-entry: " + std::string(std::strerror(-status));
  if (status > 128) return "xelo-entry was ended by signal " + std::to_string(status - 128) + ".";
  const std::string line = last_line(said);
  if (status == 0) {
    // Its last line counts what the fill-in did.
    if (core::count_line_of_nothing(line)) return "No record was stored.";
    if (!line.empty()) return line;
    // xelo-entry's own default sheet: the image's name with .CSV, beside it.
    return "The fill-in of " + image.filename().string() + " ended; its records are in " +
           image.stem().string() + ".CSV.";
  }
  return line.empty() ? "xelo-entry ended with status " + std::to_string(status) + "." : line;
}

}  // namespace qf
