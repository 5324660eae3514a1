// What a form reads before it opens: the image's bytes decoded, the lines
// of an external check file through drive C:, and the ranges file. Both
// forms, the terminal's and the web's, read them here, so they refuse in
// the same words.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "imagedef/imagedef.h"
#include "records/fields.h"
#include "records/ranges.h"

namespace records {

// The image file at host decoded. A file that cannot be read (or an empty
// host, none found) is named by given, the path the clerk gave; one that
// does not decode by shown, the file's name. false with why.
bool read_image(const std::filesystem::path& host, const std::string& given,
                const std::string& shown, imagedef::ImageDef& image, std::string& why);

// The lines of the external check file name, read through drive C: of d
// as the designer's existence check opens it; nullopt with why in words.
std::optional<std::vector<std::string>> external_lines(dos::Dos& d, const std::string& name,
                                                       std::string& why);

// The ranges file: given (a file that must be read) or, where none is
// given, fallback when it exists. src names the file and, once read,
// points at ranges. false with why.
bool read_ranges_file(const std::optional<std::string>& given,
                      const std::filesystem::path& fallback, Ranges& ranges, RangeSource& src,
                      std::string& why);

}  // namespace records
