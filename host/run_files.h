// The files of one run of programs that exec each other (the menu and the
// designer) in this user's private directory: a lock file, held for as long
// as a process of the run lives, and the run's own files beside it. A run
// whose lock nobody holds has ended; its files are swept by a later run.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "host/lock_file.h"

namespace host {

class RunFiles {
 public:
  // A new run in the private directory dir: a name of its own,
  // PREFIX-XXXXXX, whose lock file NAME.lock is made (never over anything
  // standing there) with note in it, for whoever finds the run ended, and
  // locked. 0 or the errno.
  int create(const std::filesystem::path& dir, std::string_view prefix, std::string_view note);
  // Takes over the run that `file` (NAME.EXT of a run of PREFIX) is one of
  // the files of, through descriptor fd, which holds its lock and came
  // across an exec. 0 or the errno (ENOENT: not a run's file).
  int adopt(const std::filesystem::path& file, std::string_view prefix, int fd);
  // The runs of PREFIX in dir whose lock no process holds; each returned
  // run's lock is held by it, so no other sweep takes it too.
  static std::vector<RunFiles> ended(const std::filesystem::path& dir, std::string_view prefix);

  bool held() const { return lock_.held(); }
  // The run's file NAME.EXT.
  std::filesystem::path file(std::string_view ext) const;
  const std::string& note() const { return note_; }
  // The lock stays held by the program this process execs next; returns
  // the descriptor's number, for that program to adopt.
  int keep_across_exec() { return lock_.keep_across_exec(); }
  // Removes the run's files of these extensions, then its lock file, and
  // lets go of the run.
  void remove(std::initializer_list<std::string_view> exts);

 private:
  std::filesystem::path dir_;
  std::string prefix_, name_, note_;
  FileLock lock_;
};

}  // namespace host
