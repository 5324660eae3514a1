// Whole host files named on a command line, outside any drive C:, what the
// host says of a file, a private directory of this user, and a private
// scratch directory to stand in as drive C: for a tool's reads.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// Which file a name stands for: its device and inode.
struct HostFileId {
  uint64_t dev = 0, ino = 0;
  bool operator==(const HostFileId&) const = default;
};

// Reads the host file p whole into bytes. Returns "" or why it cannot be
// read ("No such file or directory", "is a directory", "larger than N
// bytes"); bytes is then empty. id, when given, is set to the file read.
std::string read_host_file(const std::filesystem::path& p, std::string& bytes, size_t limit,
                           HostFileId* id = nullptr);

// Writes bytes into what p names. A regular file (through a link, the file
// it leads to) or a new name gets a new file beside it renamed over it, so
// it is either the old file or the whole new one, with the old file's mode
// or, when new, the usual mode less the umask. A character device or a FIFO
// is written as it stands. Anything else, a link to nothing, and the file
// `not_over` (the input of the same command) are refused. Returns "" or why.
std::string write_host_file(const std::filesystem::path& p, std::string_view bytes,
                            const HostFileId* not_over = nullptr);

// How a read of a whole regular file ended: err is the errno of the call
// that failed, or 0 when the file was read, is not a regular file or is
// larger than the limit.
struct ReadEnd {
  int err = 0;
  bool not_regular = false;
  bool too_large = false;
  bool ok() const { return err == 0 && !not_regular && !too_large; }
};

// Reads the host file p whole, opened without blocking and checked to be a
// regular file before a byte is read, so a FIFO, a device or a directory is
// refused at once; so is a file of more than limit bytes, and one that grows
// past it is read no further. bytes is empty unless the read succeeded.
ReadEnd read_regular_file(const std::filesystem::path& p, std::vector<uint8_t>& bytes,
                          size_t limit = SIZE_MAX);

// Replaces the host file p by bytes: a new file beside it (with p's mode,
// else private) renamed over it; where the disk takes no new file or no
// rename, p rewritten in place, its new tail first, so that a failure leaves
// the old contents whole. Returns 0, or the errno of the first way.
int replace_file(const std::filesystem::path& p, const std::vector<uint8_t>& bytes);

// The temporary files of replace_file and write_host_file for p that a
// killed run left beside it ("." + p's name + six random characters); files
// and links only, a link removed and never its target.
void remove_new_file_leftovers(const std::filesystem::path& p);

// Whether p names anything (following links), and whether a regular file.
bool host_file_exists(const std::filesystem::path& p);
bool is_regular_host_file(const std::filesystem::path& p);
// Whether p is a regular file itself (not a link to one) with no other name.
bool is_lone_regular_file(const std::filesystem::path& p);

// When the file p (following links) was last written, as finely as the
// host keeps it; nullopt when that cannot be told.
std::optional<std::chrono::system_clock::time_point> last_written(const std::filesystem::path& p);

// Checks that d is a directory (not a link) of this user that nobody else
// may enter, making it (mode 0700) first when create is set. Returns "" or
// why not ("cannot create D: ...", "D is not a private directory of this
// user").
std::string private_dir(const std::filesystem::path& d, bool create);

// A private directory (mode 0700) under the temporary directory, removed
// with everything in it when this goes.
class ScratchDir {
 public:
  explicit ScratchDir(std::string_view prefix);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace host
