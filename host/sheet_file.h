// A worksheet file that several runs store rows in at once: opened by name
// each time (so a file replaced by another run is seen), read from an
// offset, appended to with one write that is flushed to the disk or taken
// back, and replaced whole through a new file beside it. The runs keep
// each other out with a FileLock on a lock file of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "host/host_files.h"

namespace host {

class SheetFile {
 public:
  SheetFile() = default;
  ~SheetFile() { close(); }
  SheetFile(const SheetFile&) = delete;
  SheetFile& operator=(const SheetFile&) = delete;

  // Opens the regular file p to read and append; with create a missing one
  // is made (mode 0666 less the umask), never emptied. 0 or the errno
  // (EISDIR, EINVAL for anything but a regular file, not_regular() then
  // saying what it is; EROFS for a file that can be read and not written,
  // by its mode or its disk).
  int open(const std::filesystem::path& p, bool create);
  // What stood at the name when the last open refused it as no regular
  // file: "a directory", "a FIFO", "a device", "a socket"; else "".
  const char* not_regular() const { return not_regular_; }
  bool is_open() const { return fd_ >= 0; }
  void close();
  // Opens the file other has open, whatever its name stands for since.
  // 0 or the errno.
  int open_same(const SheetFile& other);
  // Opens a file the program keeps for itself (a change log) to read and
  // append, never through a link at its name; a missing one is made anew
  // (O_EXCL), made telling so. 0 or the errno.
  int open_own(const std::filesystem::path& p, bool& made);

  // Which file is open (another one after a replace) and how long it is
  // now. 0 or the errno.
  int stat(HostFileId& id, uint64_t& size) const;
  // Up to size bytes at offset into buf; the count read (0 at the end) or
  // -errno.
  long read_at(uint64_t offset, char* buf, size_t size) const;
  // Appends bytes with one write and flushes them to the disk. A write that
  // fails or falls short, or a failed flush, cuts the file back to
  // size_before, so no part of bytes stays. 0 or the errno (ENOSPC for a
  // write that fell short).
  int append(std::string_view bytes, uint64_t size_before);

 private:
  friend int replace_span_beside(const std::filesystem::path&, const SheetFile&, uint64_t, uint64_t,
                                 uint64_t, std::string_view);
  int fd_ = -1;
  const char* not_regular_ = "";
};

// Puts bytes in place of the file p: written to a new file beside it (made
// afresh, never through a name that stands there), with p's mode, flushed,
// renamed over p, and the directory flushed; on a failure the new file is
// removed and p is as it was. The new files a killed replace left are
// removed first. Pre: the caller's lock keeps other replaces of p out.
// 0 or the errno; 0 once the new file is renamed, whatever the directory's
// flush gives, as p holds the new bytes by then.
int replace_beside(const std::filesystem::path& p, std::string_view bytes);

// The same with bytes in place of [begin, end) of the `size` bytes of from,
// the file open on p: the rest is copied from file to file, never held.
int replace_span_beside(const std::filesystem::path& p, const SheetFile& from, uint64_t size,
                        uint64_t begin, uint64_t end, std::string_view bytes);

}  // namespace host
