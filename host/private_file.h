// A file that holds secrets (a web server's clerks and their password
// hashes): read whole only when nobody but its owner may read or write it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace host {

// Reads the regular file p (not through a link) whole into bytes, refused
// when its group or others have any right to it or it is larger than
// limit. "" or why not ("is open to others (mode 0644): it must be 0600 or
// stricter").
std::string read_private_file(const std::filesystem::path& p, std::string& bytes, size_t limit);

}  // namespace host
