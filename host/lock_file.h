// Exclusive locks on lock files, and this user's private runtime directory:
// the ground on which two runs on one file are kept apart.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace host {

// An exclusive lock (flock) on a lock file, held until this goes, release()
// is called or the process ends: the kernel lets go of a dead process's
// lock, so a killed run never leaves a stale one. The lock file itself is
// never deleted, since a run that deleted it would let two others each lock
// a file of that name; a lock is taken only once the name still leads to
// the file locked, so a file taken from under its name (by someone else)
// is never held. Not inherited by a program this process execs, unless
// asked (keep_across_exec).
class FileLock {
 public:
  FileLock() = default;
  ~FileLock() { release(); }
  FileLock(FileLock&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  FileLock& operator=(FileLock&& o) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Opens p for reading (so a lock file this user may not write is locked
  // all the same), or creates it, and locks it. A file made is given
  // `mode` as it stands, whatever the umask, or without one 0666 less the
  // umask. Anything at p but a file is left as it stands and refused
  // (not_a_file). wait false: EWOULDBLOCK at once while another holds the
  // lock. Returns 0 or the errno of what failed (EROFS: p cannot be made).
  int take(const std::filesystem::path& p, bool wait, std::optional<mode_t> mode = std::nullopt);
  bool held() const { return fd_ >= 0; }
  void release();
  // Leaves the descriptor open in the program this process execs, so that
  // program holds the lock on; returns its number (-1 when none is held).
  int keep_across_exec();
  // Holds the lock through descriptor fd, which came across an exec, when
  // fd is open on the file p and the lock is free or fd's. 0 or the errno
  // (EBADF: fd is not open on p; EWOULDBLOCK: another holds the lock).
  int adopt(int fd, const std::filesystem::path& p);

 private:
  int fd_ = -1;
};

// Whether take's error says that what stands at the name is not a file: a
// symbolic link (ELOOP), a directory (EISDIR), a FIFO, a device or a
// socket (EINVAL).
bool not_a_file(int err);

// This user's private directory for the working files that cannot stand
// beside their image (a read-only drive, a name that cannot be written):
// $XDG_RUNTIME_DIR/xelo1 when XDG_RUNTIME_DIR names a private directory of
// this user, else xelo1-UID in the temporary directory ($TMPDIR, else
// /tmp); made with mode 0700 when missing. Returns "" or why not (a
// directory of that name that is not private to this user is never used).
std::string runtime_dir(std::filesystem::path& out);

// The file of runtime_dir that stands in for the host file `host`: named by
// a hash of host's directory and its leaf in capitals (cut to a length any
// file system takes), so each place has one of its own and every run finds
// the same. Returns "" or why there is none.
std::string runtime_file(const std::filesystem::path& host, std::filesystem::path& out);

}  // namespace host
