#include "host/run_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>

#include "host/file_pieces.h"
#include "host/host_files.h"

namespace fs = std::filesystem;

namespace host {

namespace {

constexpr size_t kTagLength = 6;
constexpr size_t kNoteLimit = 4096;
constexpr char kLockExt[] = ".lock";

// Runs are made, found ended and removed under the directory's own lock
// (PREFIX.lock, never removed), so a run between the making of its lock
// file and its lock is never taken for an ended one, and an ended run's
// lock file is never made again by a sweep that found it a moment before.
FileLock lock_directory(const fs::path& dir, std::string_view prefix, int& err) {
  FileLock l;
  err = l.take(dir / (std::string(prefix) + kLockExt), true);
  return l;
}

std::string new_tag() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device rd;
  std::uniform_int_distribution<size_t> pick(0, sizeof kChars - 2);
  std::string t;
  for (size_t i = 0; i < kTagLength; ++i) t += kChars[pick(rd)];
  return t;
}

bool is_run_name(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + 1 + kTagLength || name.substr(0, prefix.size()) != prefix ||
      name[prefix.size()] != '-')
    return false;
  for (char c : name.substr(prefix.size() + 1))
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// The lock file, made with nothing followed or written through; EEXIST
// when anything stands at its name.
int make_lock_file(const fs::path& p, std::string_view note) {
  const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  int err = write_all(fd, note) ? 0 : errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) ::unlink(p.c_str());
  return err;
}

}  // namespace

int RunFiles::create(const fs::path& dir, std::string_view prefix, std::string_view note) {
  int err = 0;
  const FileLock dir_lock = lock_directory(dir, prefix, err);
  if (err != 0) return err;
  for (int tries = 0; tries < 100; ++tries) {
    const std::string name = std::string(prefix) + "-" + new_tag();
    const fs::path p = dir / (name + kLockExt);
    err = make_lock_file(p, note);
    if (err == EEXIST) continue;
    if (err == 0) err = lock_.take(p, false);
    if (err != 0) return err;
    dir_ = dir;
    prefix_ = prefix;
    name_ = name;
    note_ = note;
    return 0;
  }
  return EEXIST;
}

int RunFiles::adopt(const fs::path& file, std::string_view prefix, int fd) {
  const std::string name = file.stem().string();
  if (!is_run_name(name, prefix)) return ENOENT;
  const fs::path dir = file.parent_path();
  if (const int err = lock_.adopt(fd, dir / (name + kLockExt))) return err;
  std::string note;
  read_host_file(dir / (name + kLockExt), note, kNoteLimit);
  dir_ = dir;
  prefix_ = prefix;
  name_ = name;
  note_ = note;
  return 0;
}

std::vector<RunFiles> RunFiles::ended(const fs::path& dir, std::string_view prefix) {
  std::vector<RunFiles> out;
  int err = 0;
  const FileLock dir_lock = lock_directory(dir, prefix, err);
  if (err != 0) return out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const fs::path& p = e.path();
    if (p.extension() != kLockExt || !is_run_name(p.stem().string(), prefix)) continue;
    RunFiles r;
    if (r.lock_.take(p, false) != 0) continue;  // alive, or not a lock file
    r.dir_ = dir;
    r.prefix_ = prefix;
    r.name_ = p.stem().string();
    read_host_file(p, r.note_, kNoteLimit);
    out.push_back(std::move(r));
  }
  return out;
}

fs::path RunFiles::file(std::string_view ext) const {
  return dir_ / (name_ + "." + std::string(ext));
}

void RunFiles::remove(std::initializer_list<std::string_view> exts) {
  if (!held()) return;
  // The files go even where the directory cannot be locked: they are this
  // run's alone.
  int err = 0;
  const FileLock dir_lock = lock_directory(dir_, prefix_, err);
  std::error_code ec;
  for (std::string_view ext : exts) fs::remove(file(ext), ec);
  fs::remove(dir_ / (name_ + kLockExt), ec);
  lock_.release();
}

}  // namespace host
