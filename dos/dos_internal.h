// Pieces of dos::Dos shared by its two source files: the open file, the
// device channels and the host error mapping. Not for use outside dos/.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "dos/dos.h"
#include "host/child_process.h"
#include "host/file_pieces.h"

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
using host::upper;

// The host pieces the DOS stand-in builds on.
using host::beside_template;
using host::FileLock;
using host::flush_dir;
using host::is_beside_name;
using host::kind_words;
using host::new_file_mode;
using host::not_a_file;
using host::runtime_file;
using host::SpawnActions;
using host::wait_child;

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
