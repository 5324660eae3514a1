// The stand-in for MS-DOS file services: drive C: rooted at a host directory,
// DOS paths resolved onto host names, the directory search, and files held by
// file number as BASIC-style channels (text in, text out, fixed records,
// devices).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen.h"
#include "host/lock_file.h"

namespace dos {

using console::Screen;

// Error numbers of failed file operations, in the designer's numbering.
enum DosError : int {
  kOk = 0,
  kErrOutOfMemory = 7,
  kErrDeviceTimeout = 24,
  kErrDeviceFault = 25,
  kErrBadFileNumber = 52,
  kErrFileNotFound = 53,
  kErrBadFileMode = 54,
  kErrFileAlreadyOpen = 55,
  kErrDiskFull = 61,
  kErrInputPastEnd = 62,
  kErrBadRecordNumber = 63,
  kErrBadFileName = 64,
  kErrDeviceUnavailable = 68,
  kErrPermissionDenied = 70,
  kErrDiskNotReady = 71,
  kErrMediaError = 72,
  kErrPathFileAccess = 75,
  kErrPathNotFound = 76,
};

class OpenFile;  // defined in the implementation

// A device name in any letter case: "SCRN:", "LPT1:".."LPT3:", "COM1:",
// "COM2:". Such a name is a device, never a file.
bool is_device_name(std::string_view name);

// The last part of a DOS name: what follows its last "\", "/" or the colon
// of its drive.
std::string leaf_of(std::string_view name);

// Host operations that tests may make fail (for a full disk, say), and a
// count of the calls made on files.
struct DosFaults {
  // Called before each write of a record or text to a disk file with the
  // host path; a non-zero return is taken as the error number of that write.
  std::function<int(const std::filesystem::path&)> on_write = {};
  // Called before a disk file is created or emptied (open for output, or a
  // record file that does not exist yet); a non-zero return is taken as the
  // error number of that open, and nothing is created.
  std::function<int(const std::filesystem::path&)> on_open = {};
  // Called when a disk file written by open_output is closed (close or
  // commit_as); a non-zero return is taken as the error number of the close.
  std::function<int(const std::filesystem::path&)> on_close = {};
  // Called before the text that an output disk file gathers goes to the
  // disk in one write (64 KB gathered, write_out, close, commit_as); a
  // non-zero return is taken as the error number of that write.
  std::function<int(const std::filesystem::path&)> on_write_out = {};
  // Called before the lock file beside an image is opened (lock); a
  // non-zero return is taken as the error number of that open.
  std::function<int(const std::filesystem::path&)> on_lock = {};
  // Told of each system call that opens, looks at, reads, writes or flushes
  // a disk file held by number: its host path and the call ("pwrite").
  std::function<void(const std::filesystem::path&, const char*)> on_call = {};
};

// What came of Dos::lock.
struct LockResult {
  enum class Kind {
    Held,      // the lock is this run's
    InUse,     // another run holds it
    InTheWay,  // what stands at NAME.LCK is not a file (a link, a directory, a FIFO)
    Failed,    // no lock could be had; why says why
  };
  Kind kind = Kind::Held;
  std::string why;
  bool held() const { return kind == Kind::Held; }
};

class Dos {
 public:
  // root: host directory that is C:\. scrn: the screen behind "SCRN:".
  Dos(std::filesystem::path root, Screen* scrn);
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;

  const std::filesystem::path& root() const { return root_; }
  void set_faults(DosFaults f) { faults_ = std::move(f); }
  // Attribute for text written to "SCRN:".
  void set_scrn_attr(uint8_t attr) { scrn_attr_ = attr; }

  // --- console primitives: drive, directory, search ---
  // 0 = A, 1 = B, 2 = C; only C exists. Result 0 selected, 1 no such drive.
  int SETDRV(int drive);
  int current_drive() const { return drive_; }
  // Result 0 done; 3 path does not exist. Paths up to 63 characters.
  int CHDIR(std::string_view path);
  // Current directory of the current drive without leading "\" ("" at the root).
  std::string current_dir() const;
  // Files with extension ext on a drive (0 current, 1 A, 2 B, 3 C); mode 1
  // starts, 2 continues. Result 0 found (name's first 11 chars become the
  // 8 + 3 directory form), 1 no more, 2 bad mode.
  int FIND(std::string_view ext, std::string& name, int drive, int mode);

  // --- files by number ---
  // Each returns 0 or an error number; names are DOS names relative to the
  // current drive and directory, or device names ("SCRN:", "LPT1:".."LPT3:",
  // "COM1:", "COM2:").
  // limit: a file of more bytes is refused (kErrOutOfMemory, as one too
  // big to hold) before it is read. why, when given, says in words what
  // failed ("No such file", "is a FIFO, not a regular file", "is a link to
  // a place outside drive C:", "larger than N bytes").
  int open_input(int fileno, std::string_view name, size_t limit = SIZE_MAX,
                 std::string* why = nullptr);
  // Opens a read-only file of the installation (a host path outside drive
  // C:, such as the help file beside the programs) for text input.
  int open_resource(int fileno, const std::filesystem::path& host);
  int open_output(int fileno, std::string_view name);
  // As open_output, but a disk file keeps what it holds and is written on
  // at its end (a device is opened as for output).
  int open_append(int fileno, std::string_view name);
  int open_records(int fileno, std::string_view name, int reclen);
  // A record file that is this run's own working state (the scratch file):
  // a regular file with no other name, opened without following a link. A
  // link or a file with other names there is removed (the entry, never what
  // it points to) and the file made anew (mode 0600, O_EXCL); a directory, a
  // FIFO or a device is never removed: kErrPathFileAccess. Where the drive
  // takes no new file (read-only, no write permission) the file is made in
  // this user's runtime directory instead, named for the DOS name's place.
  // As nothing else writes it, it is held in memory too: a record is read
  // without a call, and a write goes to the disk at once where it changes
  // what the file holds.
  int open_own_records(int fileno, std::string_view name, int reclen);
  // A new file for output that is to take the place of `name` by commit_as:
  // made (O_EXCL) under a temporary name of its own beside it, "." + name's
  // leaf + six random characters, so nothing that stands at any name is
  // followed, emptied or written through. open_new_file: the same for a host
  // path outside C: (this user's runtime directory).
  int open_new(int fileno, std::string_view name);
  int open_new_file(int fileno, const std::filesystem::path& host);
  // Deletes a file; a link goes, never what it points to. Anything but a
  // file or a link (a directory, a FIFO, a device) is refused.
  int remove(std::string_view name);
  // Gives a file another name, replacing a file of that name in one step:
  // a new file can be written beside the old and take its place whole. A
  // link at `to` is replaced itself, never followed.
  int rename(std::string_view from, std::string_view to);
  // The leftovers of a run that was killed: `name` itself and the
  // temporary files open_new made for it, where they are files or links
  // (a link is removed, never its target); anything else is left alone.
  void remove_leftovers(std::string_view name);

  // --- the run's own files ---
  // An exclusive lock for the DOS name `name` (an image name, without
  // extension), held until this Dos goes: NAME.LCK beside it, never
  // removed, made readable by all who may read NAME.IMG (its read bits,
  // whatever the umask; without an image, 0666 less the umask) so users
  // who share an image share its lock. Only where nothing can be made
  // there (a read-only drive, a name with no place in C:), so nobody can
  // write the image there either, does one in this user's runtime
  // directory named for its place stand for it. Never held without a lock.
  LockResult lock(std::string_view name);
  // Whether lock(name) succeeded on this Dos.
  bool locked(std::string_view name) const;
  // Files the run holds or will write (its image, its working files, its
  // block file): a disk file opened for output or append that is one of
  // them (the same file, or the same name in the same directory), or that
  // is open on another number, is refused with kErrPathFileAccess.
  void guard(const std::filesystem::path& host);
  void guard_name(std::string_view name);
  // Closes fileno (nothing open: 0). A file written by open_output writes
  // what it gathered and reports a failed write or close; the printer
  // reports a spooler that failed (its exit status), kErrDeviceFault, with
  // its words in device_message().
  int close(int fileno);
  void close_all();
  // For a file written by open_output: what it gathered written, flushed to
  // the disk and closed, then renamed to `leaf` in its own directory
  // (replacing a file of that name in one step, letter case of an existing
  // name kept), and the directory flushed. On any failure the new file is
  // removed and a file named leaf stays as it was. not_placed (when given)
  // tells a file that was flushed and closed but could not take leaf's
  // place (a directory of that name, a file open on another number, a
  // refused rename) from a failed flush.
  int commit_as(int fileno, std::string_view leaf, bool* not_placed = nullptr);
  // Closes a file written by open_output, or one made by open_new or
  // open_own_records, and removes it; what it gathered is not written.
  void discard(int fileno);
  // What the spooler said when its last close failed ("" when it said nothing).
  const std::string& device_message() const { return device_message_; }
  bool is_open(int fileno) const;

  // LINE INPUT: the rest of the current line without its line end (CR LF or
  // LF). kErrInputPastEnd at the end of the file.
  int read_line(int fileno, std::string& line);
  // INPUT of one item: leading blanks skipped; a quoted item ends at its
  // closing quote, any other at a comma or the line end (trailing blanks
  // removed); the delimiter is consumed.
  int read_item(int fileno, std::string& item);
  // INPUT of a number: as an item, but it also ends at a blank; the value of
  // the leading numeric part (0 when none).
  int read_number(int fileno, double& value);
  bool at_eof(int fileno) const;
  // Byte offset of the next read of a text input channel, 0 when none is
  // open: lets a tool name the record a reader stopped at.
  size_t position(int fileno) const;

  // PRINT: the text followed by CR LF, or without a line end. A disk file
  // gathers the text and writes it 64 KB at a time, the rest by write_out,
  // close or commit_as; devices are written at once.
  int write_line(int fileno, std::string_view text);
  int write_text(int fileno, std::string_view text);
  // Writes what a disk file has gathered: 0, or the error of that write
  // (what it had gathered is then dropped).
  int write_out(int fileno);

  // Fixed-length records, n from 1. A record past the end reads as blanks.
  int get_record(int fileno, int n, std::string& rec);
  int put_record(int fileno, int n, std::string_view rec);
  // Records first, first + 1, .. in one write; on_write is asked for each,
  // and a refusal writes the ones before it.
  int put_records(int fileno, int first, const std::vector<std::string>& recs);

  // Host path that a DOS name resolves to (letter case ignored for existing
  // components); empty when the name cannot be resolved inside C:.
  std::filesystem::path host_path(std::string_view dos_name) const;

 private:
  int open_text_input(int fileno, const std::filesystem::path& host, size_t limit = SIZE_MAX,
                      std::string* why = nullptr);
  // A disk file or device opened for writing; how: O_TRUNC or O_APPEND.
  int open_written(int fileno, std::string_view name, int how);
  int open_own_at(int fileno, const std::filesystem::path& host, int reclen);
  // The host entry of a DOS name, a link there taken as it stands.
  std::filesystem::path entry_path(std::string_view name) const;
  std::filesystem::path lock_path(std::string_view name) const;
  std::optional<mode_t> lock_mode(std::string_view name) const;
  bool is_run_file(const std::filesystem::path& host) const;
  // Whether a disk file open on some number has this host name.
  bool is_open_on(const std::filesystem::path& host) const;
  // The text input channel of fileno with something left to read, or
  // nullptr and the error number.
  OpenFile* input_with_data(int fileno, int& err);

  std::filesystem::path root_;
  Screen* scrn_;
  uint8_t scrn_attr_ = 0x07;
  int drive_ = 2;
  std::string dir_;  // current directory of C:, without leading "\"
  DosFaults faults_;
  std::string device_message_;
  std::map<int, std::unique_ptr<OpenFile>> files_;
  std::map<std::string, host::FileLock> locks_;  // by lock file
  std::vector<std::filesystem::path> guards_;
  struct Search;
  std::unique_ptr<Search> search_;
};

}  // namespace dos
