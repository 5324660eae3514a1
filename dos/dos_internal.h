// Pieces of dos::Dos shared by its two source files: the open file, the
// device channels and the host error mapping. Not for use outside dos/.
#pragma once

#include <spawn.h>
#include <sys/types.h>

struct stat;

#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "dos/dos.h"
#include "dos/host_files.h"

namespace dos {

enum class FileKind { Input, Output, Records, Screen, Printer, Serial };

class OpenFile {
 public:
  explicit OpenFile(FileKind k) : kind(k) {}
  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  bool is_device() const { return kind >= FileKind::Screen; }

  FileKind kind;
  std::filesystem::path host;  // disk files only
  int fd = -1;
  std::string data;  // Input: the whole file; Records held: the file's bytes
  size_t pos = 0;
  int reclen = 0;        // Records
  bool held = false;     // Records: data holds what the file holds
  std::string gathered;  // Output to a disk file: text not yet written
  bool writable = true;
  bool own = false;  // made by this run for itself: open_new, open_own_records
  pid_t child = -1;  // Printer: the spooler
  int err_fd = -1;   // Printer: the spooler's error output
};

// The error number of a host errno; path_part: the failure was on a
// directory on the way, not on the file itself.
int dos_error_of(int err, bool path_part = false);

// DOS names compare in any letter case.
inline std::string upper(std::string_view s) {
  std::string u(s);
  for (char& ch : u) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return u;
}

// --- host-file pieces shared by the files of dos/ (host_files.cpp) ---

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

// posix_spawn's file actions, destroyed on every path out.
struct SpawnActions {
  posix_spawn_file_actions_t a;
  SpawnActions() { posix_spawn_file_actions_init(&a); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&a); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
};
// Waits for the child; its wait status, or -1.
int wait_child(pid_t child);

// Opens a device for output; 0 or an error number.
int open_device(std::string_view name, Screen* scrn, std::unique_ptr<OpenFile>& out);
// A serial port as the designer's printers and terminals expect it: raw,
// 9600 baud, 8 data bits, no parity, 1 stop bit, modem lines ignored. A
// channel that is not a terminal is left as it is. False when the port
// refuses the settings.
bool set_serial_line(int fd);
// Closes a device channel: for the printer, waits for the spooler and
// returns kErrDeviceFault when it failed, with its error output in message.
int close_device(OpenFile& f, std::string& message);
// Writes bytes to an open device channel.
int device_write(OpenFile& f, std::string_view bytes, Screen* scrn, uint8_t attr);

}  // namespace dos
