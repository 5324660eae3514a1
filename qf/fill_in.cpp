#include "qf/fill_in.h"

#include "dos/dos.h"
#include "dos/host_files.h"

namespace qf {

std::vector<std::string> fill_in_args(const std::filesystem::path& drive_c, const MenuValues& v,
                                      std::string& why) {
  const std::string name = v.image_name + ".IMG";
  const std::filesystem::path p = dos::Dos(drive_c, nullptr).host_path(name);
  if (v.image_name.empty() || p.empty() || !dos::is_regular_host_file(p)) {
    why = name + " is not on drive C: to fill in; design and save it first";
    return {};
  }
  const Colours& k = v.colours;
  const std::string colours = std::to_string(k.background) + "," + std::to_string(k.text) + "," +
                              std::to_string(k.highlight) + "," + std::to_string(k.error) + "," +
                              std::to_string(k.prompt);
  // "--" first: an image whose name begins with "-" is no option.
  return {"--colours", colours, "--", p.string()};
}

}  // namespace qf
