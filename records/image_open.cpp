/*
 * Reads three inputs of a form, each up to a size limit, and puts failures into words in why. The
 * image and the ranges file are read from the host's file system; the external check file goes
 * through a numbered file of dos::Dos, whose read errors dos_words translates. The functions share
 * no state, and what they read goes to the caller.
 */
#include "records/image_open.h"

#include "host/host_files.h"

namespace records {
namespace {

namespace fs = std::filesystem;

constexpr int kExternalFile = 30;  // as the designer's existence check opens it
constexpr size_t kMaxImage = 1 << 20;
constexpr size_t kMaxRanges = 1 << 20;
// Some 400,000 codes of eight characters: far more than a clerk picks from.
constexpr size_t kMaxExternal = 4 << 20;

// Sets why and returns false, so that a failed check is a single return statement.
bool refuse(std::string& why, std::string words) {
  why = std::move(words);
  return false;
}

std::string dos_words(int err) {
  switch (err) {
    case dos::kErrFileNotFound:
      return "No such file";
    case dos::kErrPathNotFound:
      return "No such directory";
    case dos::kErrPermissionDenied:
    case dos::kErrPathFileAccess:
      return "Permission denied";
    case dos::kErrBadFileName:
      return "not a file name";
    default:
      return "error " + std::to_string(err);
  }
}

}  // namespace

bool read_image(const fs::path& host, const std::string& given, const std::string& shown,
                imagedef::ImageDef& image, std::string& why) {
  if (host.empty()) return refuse(why, given + ": No such file");
  std::string bytes;
  if (std::string err = host::read_host_file(host, bytes, kMaxImage); !err.empty())
    return refuse(why, given + ": " + err);
  imagedef::Decoded d = imagedef::decode(bytes);
  if (!d.ok())
    return refuse(why, shown + ": the designer's reader refuses it at record " +
                           std::to_string(d.error.record) + " (error " +
                           std::to_string(d.error.code) + ")");
  // The caller's image is replaced only once decoding has succeeded; a refusal leaves it as it
  // was.
  image = std::move(d.image);
  return true;
}

std::optional<std::vector<std::string>> external_lines(dos::Dos& d, const std::string& name,
                                                       std::string& why) {
  // The file number is closed first, so an earlier use of it does not stand in the way of this
  // open.
  d.close(kExternalFile);
  if (d.open_input(kExternalFile, name, kMaxExternal, &why) != 0) return std::nullopt;
  std::vector<std::string> lines;
  for (std::string l; !d.at_eof(kExternalFile);) {
    if (const int e = d.read_line(kExternalFile, l); e != 0) {
      // Input past the end here finishes the list normally, keeping the lines read so far; any
      // other error drops them and returns nullopt.
      if (e == dos::kErrInputPastEnd) break;
      d.close(kExternalFile);
      why = dos_words(e);
      return std::nullopt;
    }
    lines.push_back(l);
  }
  d.close(kExternalFile);
  return lines;
}

bool read_ranges_file(const std::optional<std::string>& given, const fs::path& fallback,
                      Ranges& ranges, RangeSource& src, std::string& why) {
  const fs::path p = given ? fs::path(*given) : fallback;
  // Set before any check, so src names the file even when it is absent or refused.
  src.file = p.filename().string();
  // Only the fallback may be absent: that counts as success and leaves src.ranges untouched. A
  // given file goes on to the read, which reports the failure.
  if (!given && !host::host_file_exists(p)) return true;
  std::string text;
  if (std::string err = host::read_host_file(p, text, kMaxRanges); !err.empty())
    return refuse(why, p.string() + ": " + err);
  // The new words are built from those read_ranges left in why before refuse overwrites it.
  if (!read_ranges(text, ranges, why)) return refuse(why, p.string() + ": " + why);
  // src points at the caller's own object, so ranges must outlive the use of src.
  src.ranges = &ranges;
  return true;
}

}  // namespace records
