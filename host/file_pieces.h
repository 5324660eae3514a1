// The pieces of host files that dos/ builds on as well: whole writes, the
// mode and the name of a new file beside its target, its write and the
// directory's flush, which file a stat names, and names in capitals.
#pragma once

#include <sys/types.h>

struct stat;

#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "host/host_files.h"

namespace host {

// Names in capitals, for names that compare in any letter case.
inline std::string upper(std::string_view s) {
  std::string u(s);
  for (char& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return u;
}

// Writes all of bytes at fd's position; false with errno set (EIO when the
// file takes nothing).
bool write_all(int fd, std::string_view bytes);
// Writes all of size bytes at offset; false with errno set on a failure.
bool write_all_at(int fd, const void* data, size_t size, off_t offset);
// The mode of a new file: the usual one less the umask, not mkstemp's.
mode_t new_file_mode();
HostFileId id_of(const struct stat& st);
// Whether the open fd is a regular file: 0, or the errno that says why
// not (EISDIR, EINVAL for anything else, fstat's own when it fails).
int regular_or_why(int fd);
// What a host entry that is no regular file is, for a message: "a
// directory", "a FIFO", "a device", "a socket", "not a file".
const char* kind_words(const struct stat& st);
// The template mkostemp fills in for a new file beside p: "." + p's leaf +
// ".XXXXXX". A name of its own, made with O_EXCL: nothing planted is used.
std::string beside_template(const std::filesystem::path& p);
// Whether the leaf n is such a name for the leaf `of`, compared in capitals
// when any_case.
bool is_beside_name(std::string_view n, std::string_view of, bool any_case);
// A new file beside p with `mode` (and owner's owner and group where this
// user may give them), written, flushed and renamed over p: the old
// contents stay whole until the new ones are on the disk. false with errno
// set; the new file is gone then.
bool write_new_file(const std::filesystem::path& p, const void* data, size_t size, mode_t mode,
                    const struct stat* owner = nullptr);
// The directory's entries flushed to the disk, so a rename in it survives
// a crash; 0 or the errno (0 where the file system cannot flush one).
int flush_dir(const std::filesystem::path& dir);
// The same, the new file's bytes written by fill(fd) (false with errno set
// when it fails).
bool fill_new_file(const std::filesystem::path& p, mode_t mode, const struct stat* owner,
                   const std::function<bool(int fd)>& fill);

}  // namespace host
