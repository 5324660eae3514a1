#include "dos/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "dos/dos_internal.h"
#include "imagedef/values.h"

namespace dos {

using namespace console;
namespace fs = std::filesystem;

namespace {

constexpr int kMaxFileNo = 255;
constexpr size_t kMaxDirPath = 63;
constexpr int kMaxRecLen = 32767;
constexpr int kMaxRecord = 16777215;
constexpr size_t kFillChunk = 65536;
// Text for a disk file is gathered up to this much before it is written.
constexpr size_t kWriteOutBytes = 65536;
// A record file of the run's own is held in memory up to this size.
constexpr size_t kMaxHeldBytes = size_t{1} << 20;
constexpr char kCtrlZ = 0x1A;

using FileMap = std::map<int, std::unique_ptr<OpenFile>>;

bool is_sep(char ch) {
  return ch == '\\' || ch == '/';
}

std::vector<std::string> split(std::string_view s) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < s.size()) {
    size_t j = i;
    while (j < s.size() && !is_sep(s[j])) ++j;
    if (j > i) parts.emplace_back(s.substr(i, j - i));
    i = j + 1;
  }
  return parts;
}

// Characters that no DOS file name holds.
bool bad_name_char(unsigned char ch) {
  return ch < 32 || std::strchr("*?\"<>|:", ch) != nullptr;
}

// Characters of an 8.3 directory entry (besides the one "." between the parts).
bool dos_name_char(unsigned char ch) {
  if (ch >= 128) return true;
  return ch > 32 && ch < 127 && std::strchr(".\"*+,/:;<=>?[\\]|", ch) == nullptr;
}

fs::path join(const fs::path& root, const std::vector<std::string>& comps) {
  fs::path p = root;
  for (const auto& c : comps) p /= c;
  return p;
}

bool inside(const fs::path& root, const fs::path& p) {
  std::error_code ec;
  fs::path r = fs::weakly_canonical(root, ec);
  if (ec) return false;
  fs::path t = fs::weakly_canonical(p, ec);
  if (ec) return false;
  auto [ri, ti] = std::mismatch(r.begin(), r.end(), t.begin(), t.end());
  return ri == r.end();
}

// A link is followed only to a place that exists inside C:: the open of a
// dangling one would create its target wherever it points.
bool safe_link(const fs::path& root, const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec) && !ec && inside(root, p);
}

// The host entry for a DOS component: the exact name first, else the first
// name in byte order that matches without regard to letter case.
std::optional<std::string> find_entry(const fs::path& dir, const std::string& comp) {
  std::error_code ec;
  auto st = fs::symlink_status(dir / comp, ec);
  if (st.type() != fs::file_type::not_found && st.type() != fs::file_type::none) return comp;
  std::optional<std::string> best;
  const std::string want = upper(comp);
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string n = it->path().filename().string();
    if (upper(n) == want && (!best || n < *best)) best = std::move(n);
  }
  return best;
}

struct Resolved {
  int err = kOk;
  std::vector<std::string> comps;  // host names below the root
  fs::path host;
  bool exists = false;
  bool is_dir = false;
  const char* link_words = nullptr;  // stopped at a link that leads out of C: or nowhere
};

// How the last component of a name is taken: followed where it is a link
// that stays inside C:, or as the entry that stands there (for a name that
// is only ever replaced, removed or created beside).
enum class Last { Followed, Entry };

bool fail(Resolved& r, int err) {
  r.err = err;
  return false;
}

// Steps one component down; false with r.err set when the walk must stop.
bool step(const fs::path& root, Resolved& r, const std::string& part, bool last, bool as_dir,
          Last how) {
  if (part == ".") return true;
  if (part == "..") {
    if (!r.comps.empty()) r.comps.pop_back();  // never above the root
    return true;
  }
  for (unsigned char ch : part)
    if (bad_name_char(ch)) return fail(r, kErrBadFileName);
  fs::path dir = join(root, r.comps);
  auto e = find_entry(dir, part);
  if (!e) {
    if (!last || as_dir) return fail(r, kErrPathNotFound);
    r.comps.push_back(part);  // a new file, under the name as given
    return true;
  }
  fs::path p = dir / *e;
  std::error_code ec;
  const bool as_entry = last && !as_dir && how == Last::Entry;
  if (!as_entry && fs::is_symlink(fs::symlink_status(p, ec)) && !safe_link(root, p)) {
    r.link_words =
        fs::exists(p, ec) ? "is a link to a place outside drive C:" : "is a link to nothing";
    return fail(r, last ? kErrPermissionDenied : kErrPathNotFound);
  }
  if ((!last || as_dir) && !fs::is_directory(p, ec)) return fail(r, kErrPathNotFound);
  r.comps.push_back(*e);
  return true;
}

// A DOS name onto the host, confined to C:.
Resolved resolve(const fs::path& root, const std::string& cwd, std::string_view name,
                 Last how = Last::Followed) {
  Resolved r;
  std::string_view rest = name;
  if (rest.size() >= 2 && rest[1] == ':') {
    if (std::toupper(static_cast<unsigned char>(rest[0])) != 'C') {
      r.err =
          std::isalpha(static_cast<unsigned char>(rest[0])) ? kErrPathNotFound : kErrBadFileName;
      return r;
    }
    rest.remove_prefix(2);
  }
  if (rest.find(':') != std::string_view::npos) {
    fail(r, kErrBadFileName);
    return r;
  }
  if (rest.empty() || !is_sep(rest[0])) r.comps = split(cwd);
  const bool as_dir = !rest.empty() && is_sep(rest.back());
  const auto parts = split(rest);
  for (size_t i = 0; i < parts.size(); ++i)
    if (!step(root, r, parts[i], i + 1 == parts.size(), as_dir, how)) return r;
  r.host = join(root, r.comps);
  std::error_code ec;
  auto st = fs::symlink_status(r.host, ec);
  r.exists = st.type() != fs::file_type::not_found && st.type() != fs::file_type::none;
  r.is_dir = how == Last::Entry ? fs::is_directory(st) : fs::is_directory(r.host, ec);
  return r;
}

// The 11-character directory form of a host name, when it fits 8.3.
bool dir_form(const std::string& host, std::string& form) {
  size_t dot = host.find('.');
  std::string base = host.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : host.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string::npos && ext.empty()) return false;
  for (unsigned char ch : base + ext)
    if (!dos_name_char(ch)) return false;
  base.resize(8, ' ');
  ext.resize(3, ' ');
  form = upper(base + ext);
  return true;
}

bool ext_matches(const std::string& form, const std::string& pattern) {
  for (int i = 0; i < 3; ++i)
    if (pattern[i] != '?' && pattern[i] != form[8 + i]) return false;
  return true;
}

std::vector<std::string> list_files(const fs::path& dir, std::string_view ext) {
  std::string pattern = upper(ext.substr(0, std::min<size_t>(3, ext.size())));
  pattern.resize(3, ' ');
  std::vector<std::string> forms;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sec;
    if (!fs::is_regular_file(it->symlink_status(sec))) continue;
    std::string form;
    if (dir_form(it->path().filename().string(), form) && ext_matches(form, pattern))
      forms.push_back(form);
  }
  std::sort(forms.begin(), forms.end());
  forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
  return forms;
}

int fileno_free(const FileMap& files, int n) {
  if (n < 1 || n > kMaxFileNo) return kErrBadFileNumber;
  return files.count(n) ? kErrFileAlreadyOpen : kOk;
}

OpenFile* find_open(const FileMap& files, int n) {
  auto it = files.find(n);
  return it == files.end() ? nullptr : it->second.get();
}

// Passes on the result of a system call made for the file at host, and
// tells the counting hook of the call.
struct Tally {
  const DosFaults& faults;
  const fs::path& host;
  template <class R>
  R operator()(const char* call, R rc) const {
    if (faults.on_call) {
      const int saved_errno = errno;
      faults.on_call(host, call);
      errno = saved_errno;
    }
    return rc;
  }
};

int write_all(int fd, std::string_view bytes, const Tally& tally) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = tally("write", ::write(fd, bytes.data() + done, bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return dos_error_of(errno);
    if (n == 0) return kErrDiskFull;
    done += static_cast<size_t>(n);
  }
  return kOk;
}

int pwrite_all(int fd, std::string_view bytes, off_t off, const Tally& tally) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n =
        tally("pwrite", ::pwrite(fd, bytes.data() + done, bytes.size() - done, off + off_t(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return dos_error_of(errno);
    if (n == 0) return kErrDiskFull;
    done += static_cast<size_t>(n);
  }
  return kOk;
}

// Writes bytes at off of a record file, asking the file for its size:
// records skipped over read back as blanks, not as NUL bytes.
int write_direct(OpenFile& f, size_t off, std::string_view bytes, const DosFaults& faults) {
  const Tally tally{faults, f.host};
  struct stat st {};
  if (tally("fstat", ::fstat(f.fd, &st)) != 0) return dos_error_of(errno);
  for (off_t at = st.st_size; at < off_t(off);) {
    size_t len = static_cast<size_t>(std::min<off_t>(off_t(off) - at, off_t(kFillChunk)));
    if (int e = pwrite_all(f.fd, std::string(len, ' '), at, tally)) return e;
    at += off_t(len);
  }
  return pwrite_all(f.fd, bytes, off_t(off), tally);
}

// The same for a record file held in memory: only the span that changes
// what the file holds is written, nothing when nothing changes. After a
// failed write the file is no longer held: what it holds is not known.
int write_held(OpenFile& f, size_t off, std::string_view bytes, const DosFaults& faults) {
  std::string& d = f.data;
  const size_t end = off + bytes.size();
  if (end > kMaxHeldBytes) {
    f.held = false;
    std::string().swap(d);
    return write_direct(f, off, bytes, faults);
  }
  // [lo, hi): the bytes that change, the blanks of skipped records included.
  size_t lo = std::min(off, d.size());
  while (lo >= off && lo < std::min(end, d.size()) && bytes[lo - off] == d[lo]) ++lo;
  size_t hi = end;
  while (end <= d.size() && hi > lo && bytes[hi - 1 - off] == d[hi - 1]) --hi;
  if (lo >= hi) return kOk;
  if (d.size() < end) d.resize(end, ' ');
  d.replace(off, bytes.size(), bytes);
  if (const int e = pwrite_all(f.fd, std::string_view(d).substr(lo, hi - lo), off_t(lo),
                               Tally{faults, f.host})) {
    f.held = false;
    std::string().swap(d);
    return e;
  }
  return kOk;
}

// What an output disk file has gathered, in one write; dropped either way.
int write_gathered(OpenFile& f, const DosFaults& faults) {
  if (f.gathered.empty()) return kOk;
  int err = faults.on_write_out ? faults.on_write_out(f.host) : kOk;
  if (err == kOk) err = write_all(f.fd, f.gathered, Tally{faults, f.host});
  f.gathered.clear();
  return err;
}

// Opens a host file and checks that it is a regular file; -1 with err set
// (and why, when asked, in words).
int open_regular(const fs::path& p, int flags, int& err, const Tally& tally,
                 struct stat* seen = nullptr, std::string* why = nullptr) {
  int fd = tally("open", ::open(p.c_str(), flags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666));
  if (fd < 0) {
    if (why) *why = std::strerror(errno);
    err = dos_error_of(errno);
    return -1;
  }
  struct stat st {};
  const bool looked = tally("fstat", ::fstat(fd, &st)) == 0;
  if (!looked || !S_ISREG(st.st_mode)) {
    if (why)
      *why = looked ? std::string("is ") + kind_words(st) + ", not a regular file"
                    : std::string(std::strerror(errno));
    ::close(fd);
    err = kErrPathFileAccess;
    return -1;
  }
  if (seen) *seen = st;
  return fd;
}

int read_whole(int fd, std::string& data, size_t limit, const Tally& tally) {
  char buf[65536];
  for (;;) {
    ssize_t n = tally("read", ::read(fd, buf, sizeof buf));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return dos_error_of(errno);
    if (n == 0) break;
    // A file too big to hold is a failed open, never the end of the program.
    try {
      data.append(buf, static_cast<size_t>(n));
    } catch (const std::exception&) {
      std::string().swap(data);
      return kErrOutOfMemory;
    }
    if (data.size() > limit) {
      std::string().swap(data);
      return kErrOutOfMemory;
    }
  }
  if (!data.empty() && data.back() == kCtrlZ) data.pop_back();  // DOS end-of-file mark
  return kOk;
}

bool line_end_at(const std::string& d, size_t i) {
  return i < d.size() && (d[i] == '\r' || d[i] == '\n');
}

// Consumes one comma or one line end (CR LF, LF or CR) at f.pos.
void consume_delimiter(OpenFile& f) {
  const std::string& d = f.data;
  if (f.pos >= d.size()) return;
  if (d[f.pos] == ',') {
    ++f.pos;
  } else if (d[f.pos] == '\r') {
    ++f.pos;
    if (f.pos < d.size() && d[f.pos] == '\n') ++f.pos;
  } else if (d[f.pos] == '\n') {
    ++f.pos;
  }
}

void skip_blanks(OpenFile& f) {
  while (f.pos < f.data.size() && f.data[f.pos] == ' ') ++f.pos;
}

// The directory's own entry list to the disk, so that a rename in it
// survives a crash.
int sync_dir(const fs::path& dir) {
  const int err = flush_dir(dir);
  return err != 0 ? dos_error_of(err) : kOk;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A new, empty file under "." + leaf + ".XXXXXX" beside p: O_EXCL, so no
// entry that stands anywhere is opened. -1 with err set.
int make_beside(const fs::path& p, fs::path& made, int& err) {
  std::string tmpl = beside_template(p);
  const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) {
    err = dos_error_of(errno, errno == ENOENT);
    return -1;
  }
  made = tmpl;
  return fd;
}

// The mode a file made for itself takes in target's place: the old file's,
// else that of any new file (0666 less the umask).
mode_t mode_for(const fs::path& target) {
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 0777;
  return new_file_mode();
}

int failed(int& err, int e) {
  err = e;
  return -1;
}

// A lone file looked at as `looked`, opened without following a link and
// checked to be that file still, then emptied as if made anew. -1 with
// errno set (0: it changed under us).
int reuse_own(const fs::path& host, const struct stat& looked, const Tally& tally) {
  const int fd =
      tally("open", ::open(host.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd < 0) return -1;
  struct stat st {};
  if (tally("fstat", ::fstat(fd, &st)) == 0 && same_file(st, looked) && st.st_nlink == 1 &&
      tally("ftruncate", ::ftruncate(fd, 0)) == 0 && tally("fchmod", ::fchmod(fd, 0600)) == 0)
    return fd;
  ::close(fd);
  errno = 0;
  return -1;
}

// The run's own record file at host: see Dos::open_own_records. The entry
// is looked at before anything is opened, so that no device or FIFO ever
// is.
int open_own_fd(const fs::path& host, const DosFaults& faults, int& err) {
  const Tally tally{faults, host};
  for (int tries = 0; tries < 4; ++tries) {
    struct stat ls {};
    const bool there = tally("lstat", ::lstat(host.c_str(), &ls)) == 0;
    if (!there && errno != ENOENT) return failed(err, dos_error_of(errno, true));
    // A directory, a FIFO or a device is not the run's to remove.
    if (there && !S_ISREG(ls.st_mode) && !S_ISLNK(ls.st_mode))
      return failed(err, kErrPathFileAccess);
    if (there && S_ISREG(ls.st_mode) && ls.st_nlink == 1) {
      if (const int fd = reuse_own(host, ls, tally); fd >= 0) return fd;
      if (errno == 0 || errno == ELOOP || errno == ENOENT) continue;  // changed: look again
      if (errno != EACCES && errno != EPERM) return failed(err, dos_error_of(errno));
    }
    // A link, a file with other names or one this user may not write: only
    // this name goes, never what it points to.
    if (there && tally("unlink", ::unlink(host.c_str())) != 0 && errno != ENOENT)
      return failed(err, dos_error_of(errno));
    if (faults.on_open)
      if (const int e = faults.on_open(host)) return failed(err, e);
    const int fd = tally(
        "open", ::open(host.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (fd >= 0) return fd;
    if (errno != EEXIST) return failed(err, dos_error_of(errno, errno == ENOENT));
  }
  return failed(err, kErrPathFileAccess);
}

}  // namespace

int dos_error_of(int err, bool path_part) {
  switch (err) {
    case ENOENT:
      return path_part ? kErrPathNotFound : kErrFileNotFound;
    case ENOTDIR:
      return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kErrPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kErrDiskFull;
    case EIO:
      return kErrMediaError;
    case ENAMETOOLONG:
      return kErrBadFileName;
    case EAGAIN:
    case ETIMEDOUT:
      return kErrDeviceTimeout;
    case ENODEV:
    case ENXIO:
      return kErrDeviceUnavailable;
    default:
      return kErrPathFileAccess;
  }
}

struct Dos::Search {
  std::vector<std::string> forms;
  size_t next = 0;
};

Dos::Dos(std::filesystem::path root, Screen* scrn) : root_(std::move(root)), scrn_(scrn) {}
Dos::~Dos() {
  close_all();
}

int Dos::SETDRV(int drive) {
  if (drive != 2) return 1;
  drive_ = drive;
  return 0;
}

int Dos::CHDIR(std::string_view path) {
  constexpr int kNoPath = 3;
  if (path.empty() || path.size() > kMaxDirPath || is_device_name(path)) return kNoPath;
  Resolved r = resolve(root_, dir_, path);
  if (r.err != kOk || !r.is_dir) return kNoPath;
  std::string nd;
  for (const auto& c : r.comps) nd += (nd.empty() ? "" : "\\") + c;
  if (nd.size() + 1 > kMaxDirPath) return kNoPath;
  dir_ = std::move(nd);
  return 0;
}

std::string Dos::current_dir() const {
  return dir_;
}

int Dos::FIND(std::string_view ext, std::string& name, int drive, int mode) {
  if (mode != 1 && mode != 2) return 2;
  if (mode == 1) {
    search_ = std::make_unique<Search>();
    if (drive == 0 || drive == 3) search_->forms = list_files(join(root_, split(dir_)), ext);
  }
  if (!search_ || search_->next >= search_->forms.size()) return 1;
  if (name.size() < 11) name.resize(11, ' ');
  name.replace(0, 11, search_->forms[search_->next++]);
  return 0;
}

namespace {

// What a failed resolve of a name to read means.
std::string resolve_words(const Resolved& r) {
  if (r.link_words) return r.link_words;
  switch (r.err) {
    case kErrPathNotFound:
      return "No such directory";
    case kErrBadFileName:
      return "not a DOS file name";
    default:
      return "error " + std::to_string(r.err);
  }
}

int refused(std::string* why, std::string words, int err) {
  if (why) *why = std::move(words);
  return err;
}

}  // namespace

int Dos::open_input(int fileno, std::string_view name, size_t limit, std::string* why) {
  if (int e = fileno_free(files_, fileno)) return refused(why, "file number in use", e);
  if (is_device_name(name)) return refused(why, "is a device, not a file", kErrBadFileMode);
  Resolved r = resolve(root_, dir_, name);
  if (r.err != kOk) return refused(why, resolve_words(r), r.err);
  if (!r.exists) return refused(why, "No such file", kErrFileNotFound);
  if (r.is_dir) return refused(why, "is a directory, not a regular file", kErrPathFileAccess);
  return open_text_input(fileno, r.host, limit, why);
}

int Dos::open_resource(int fileno, const std::filesystem::path& host) {
  if (int e = fileno_free(files_, fileno)) return e;
  return open_text_input(fileno, host);
}

int Dos::open_text_input(int fileno, const std::filesystem::path& host, size_t limit,
                         std::string* why) {
  int err = kOk;
  const Tally tally{faults_, host};
  struct stat st {};
  int fd = open_regular(host, O_RDONLY, err, tally, &st, why);
  if (fd < 0) return err;
  const std::string too_large = "larger than " + std::to_string(limit) + " bytes";
  if (static_cast<unsigned long long>(st.st_size) > limit) {
    ::close(fd);
    return refused(why, too_large, kErrOutOfMemory);  // refused before a byte is read
  }
  auto f = std::make_unique<OpenFile>(FileKind::Input);
  err = read_whole(fd, f->data, limit, tally);
  ::close(fd);
  if (err == kErrOutOfMemory) return refused(why, too_large, err);
  if (err != kOk) return refused(why, "error " + std::to_string(err), err);
  f->host = host;
  files_[fileno] = std::move(f);
  return kOk;
}

int Dos::open_output(int fileno, std::string_view name) {
  return open_written(fileno, name, O_TRUNC);
}

int Dos::open_append(int fileno, std::string_view name) {
  return open_written(fileno, name, O_APPEND);
}

int Dos::open_written(int fileno, std::string_view name, int how) {
  if (int e = fileno_free(files_, fileno)) return e;
  if (is_device_name(name)) {
    std::unique_ptr<OpenFile> f;
    if (int e = open_device(name, scrn_, f)) return e;
    files_[fileno] = std::move(f);
    return kOk;
  }
  Resolved r = resolve(root_, dir_, name);
  if (r.err != kOk) return r.err;
  if (r.comps.empty() || r.is_dir) return r.comps.empty() ? kErrBadFileName : kErrPathFileAccess;
  if (is_run_file(r.host)) return kErrPathFileAccess;
  if (faults_.on_open)
    if (int e = faults_.on_open(r.host)) return e;
  int err = kOk;
  int fd = open_regular(r.host, O_WRONLY | O_CREAT | how, err, Tally{faults_, r.host});
  if (fd < 0) return err;
  auto f = std::make_unique<OpenFile>(FileKind::Output);
  f->fd = fd;
  f->host = r.host;
  files_[fileno] = std::move(f);
  return kOk;
}

int Dos::open_records(int fileno, std::string_view name, int reclen) {
  if (int e = fileno_free(files_, fileno)) return e;
  if (is_device_name(name) || reclen < 1 || reclen > kMaxRecLen) return kErrBadFileMode;
  Resolved r = resolve(root_, dir_, name);
  if (r.err != kOk) return r.err;
  if (r.comps.empty() || r.is_dir) return r.comps.empty() ? kErrBadFileName : kErrPathFileAccess;
  if (!r.exists && faults_.on_open)
    if (int e = faults_.on_open(r.host)) return e;
  int err = kOk;
  bool writable = true;
  const Tally tally{faults_, r.host};
  int fd = open_regular(r.host, O_RDWR | O_CREAT, err, tally);
  // A write-protected record file can still be read.
  if (fd < 0 && r.exists && err == kErrPermissionDenied) {
    fd = open_regular(r.host, O_RDONLY, err, tally);
    writable = false;
  }
  if (fd < 0) return err;
  auto f = std::make_unique<OpenFile>(FileKind::Records);
  f->fd = fd;
  f->host = r.host;
  f->reclen = reclen;
  f->writable = writable;
  files_[fileno] = std::move(f);
  return kOk;
}

int Dos::open_own_records(int fileno, std::string_view name, int reclen) {
  if (int e = fileno_free(files_, fileno)) return e;
  if (is_device_name(name) || reclen < 1 || reclen > kMaxRecLen) return kErrBadFileMode;
  Resolved r = resolve(root_, dir_, name, Last::Entry);
  if (r.err != kOk) return r.err;
  if (r.comps.empty()) return kErrBadFileName;
  const int err = open_own_at(fileno, r.host, reclen);
  fs::path elsewhere;
  if (err != kErrPermissionDenied || !runtime_file(r.host, elsewhere).empty()) return err;
  return open_own_at(fileno, elsewhere, reclen);
}

int Dos::open_own_at(int fileno, const std::filesystem::path& host, int reclen) {
  int err = kOk;
  const int fd = open_own_fd(host, faults_, err);
  if (fd < 0) return err;
  auto f = std::make_unique<OpenFile>(FileKind::Records);
  f->fd = fd;
  f->host = host;
  f->reclen = reclen;
  f->own = true;
  f->held = true;  // made empty, and written by no one else
  files_[fileno] = std::move(f);
  return kOk;
}

int Dos::open_new(int fileno, std::string_view name) {
  if (int e = fileno_free(files_, fileno)) return e;
  if (is_device_name(name)) return kErrBadFileName;
  Resolved r = resolve(root_, dir_, name, Last::Entry);
  if (r.err != kOk) return r.err;
  if (r.comps.empty()) return kErrBadFileName;
  if (faults_.on_open)
    if (int e = faults_.on_open(r.host)) return e;
  return open_new_file(fileno, r.host);
}

int Dos::open_new_file(int fileno, const std::filesystem::path& host) {
  if (int e = fileno_free(files_, fileno)) return e;
  int err = kOk;
  fs::path made;
  const int fd = make_beside(host, made, err);
  if (fd < 0) return err;
  auto f = std::make_unique<OpenFile>(FileKind::Output);
  f->fd = fd;
  f->host = made;
  f->own = true;
  files_[fileno] = std::move(f);
  return kOk;
}

void Dos::remove_leftovers(std::string_view name) {
  const fs::path p = entry_path(name);
  if (p.empty()) return;
  const std::string want = upper(p.filename().string());
  std::error_code ec;
  for (fs::directory_iterator it(p.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (upper(n) != want && !is_beside_name(n, want, true)) continue;
    std::error_code sec;
    const fs::file_type t = it->symlink_status(sec).type();
    if ((t == fs::file_type::regular || t == fs::file_type::symlink) && !is_open_on(it->path()))
      ::unlink(it->path().c_str());
  }
}

std::filesystem::path Dos::entry_path(std::string_view name) const {
  if (is_device_name(name)) return {};
  const Resolved r = resolve(root_, dir_, name, Last::Entry);
  return r.err == kOk && !r.comps.empty() ? r.host : fs::path();
}

// The lock file's name in capitals: runs given the name in other letter
// cases find the same file.
std::filesystem::path Dos::lock_path(std::string_view name) const {
  return entry_path(upper(name) + ".LCK");
}

namespace {

LockResult lock_failed(int err) {
  return {LockResult::Kind::Failed, std::strerror(err)};
}

// The lock of the runtime directory for the place of `at`.
LockResult lock_elsewhere(const fs::path& at, FileLock& l) {
  fs::path elsewhere;
  if (std::string why = runtime_file(at, elsewhere); !why.empty())
    return {LockResult::Kind::Failed, why};
  const int err = l.take(elsewhere, false);
  if (err == EWOULDBLOCK) return {LockResult::Kind::InUse, ""};
  return err == 0 ? LockResult{} : lock_failed(err);
}

}  // namespace

// Readable by whoever may read the image, and by its maker, who holds it.
std::optional<mode_t> Dos::lock_mode(std::string_view name) const {
  const fs::path image = entry_path(std::string(name) + ".IMG");
  struct stat st {};
  if (image.empty() || ::stat(image.c_str(), &st) != 0) return std::nullopt;
  return (st.st_mode & 0444) | S_IRUSR;
}

LockResult Dos::lock(std::string_view name) {
  const fs::path beside = lock_path(name);
  const std::string key = beside.empty() ? upper(name) : beside.string();
  if (locks_.count(key)) return {};
  FileLock l;
  int err = EROFS;
  if (!beside.empty()) {
    err = faults_.on_lock ? faults_.on_lock(beside) : 0;
    if (err == 0) err = l.take(beside, false, lock_mode(name));
    if (err == EWOULDBLOCK) return {LockResult::Kind::InUse, ""};
    if (not_a_file(err)) return {LockResult::Kind::InTheWay, ""};
    if (err != 0 && err != EROFS) return lock_failed(err);
  }
  if (err != 0) {
    LockResult r = lock_elsewhere(beside.empty() ? root_ / (upper(name) + ".LCK") : beside, l);
    if (!r.held()) return r;
  }
  locks_.emplace(key, std::move(l));
  return {};
}

bool Dos::locked(std::string_view name) const {
  const fs::path beside = lock_path(name);
  return locks_.count(beside.empty() ? upper(name) : beside.string()) != 0;
}

void Dos::guard(const std::filesystem::path& host) {
  if (!host.empty() && std::find(guards_.begin(), guards_.end(), host) == guards_.end())
    guards_.push_back(host);
}

void Dos::guard_name(std::string_view name) {
  guard(entry_path(name));
}

bool Dos::is_run_file(const std::filesystem::path& host) const {
  struct stat st {};
  struct stat dir {};
  const bool exists = ::stat(host.c_str(), &st) == 0;
  const bool has_dir = ::stat(host.parent_path().c_str(), &dir) == 0;
  const std::string leaf = upper(host.filename().string());
  for (const auto& [n, f] : files_) {
    struct stat held {};
    if (exists && !f->is_device() && f->fd >= 0 &&
        Tally{faults_, f->host}("fstat", ::fstat(f->fd, &held)) == 0 && same_file(st, held))
      return true;
  }
  for (const fs::path& g : guards_) {
    struct stat gs {};
    struct stat gd {};
    if (exists && ::stat(g.c_str(), &gs) == 0 && same_file(st, gs)) return true;
    if (has_dir && upper(g.filename().string()) == leaf &&
        ::stat(g.parent_path().c_str(), &gd) == 0 && same_file(dir, gd))
      return true;
  }
  return false;
}

int Dos::remove(std::string_view name) {
  if (is_device_name(name)) return kErrPathFileAccess;
  Resolved r = resolve(root_, dir_, name);
  if (r.err != kOk) return r.err;
  if (!r.exists) return kErrFileNotFound;
  std::error_code ec;
  const fs::file_type type = fs::symlink_status(r.host, ec).type();
  if (r.is_dir || (type != fs::file_type::regular && type != fs::file_type::symlink))
    return kErrPathFileAccess;
  if (is_open_on(r.host)) return kErrFileAlreadyOpen;
  if (::unlink(r.host.c_str()) != 0) return dos_error_of(errno);
  return kOk;
}

int Dos::rename(std::string_view from, std::string_view to) {
  if (is_device_name(from) || is_device_name(to)) return kErrPathFileAccess;
  const Resolved a = resolve(root_, dir_, from);
  if (a.err != kOk) return a.err;
  if (!a.exists) return kErrFileNotFound;
  if (a.is_dir) return kErrPathFileAccess;
  const Resolved b = resolve(root_, dir_, to, Last::Entry);
  if (b.err != kOk) return b.err;
  if (b.is_dir) return kErrPathFileAccess;
  if (is_open_on(a.host) || is_open_on(b.host)) return kErrFileAlreadyOpen;
  if (::rename(a.host.c_str(), b.host.c_str()) != 0) return dos_error_of(errno);
  return kOk;
}

bool Dos::is_open_on(const std::filesystem::path& host) const {
  for (const auto& [n, f] : files_)
    if (!f->is_device() && f->host == host) return true;
  return false;
}

int Dos::close(int fileno) {
  auto it = files_.find(fileno);
  if (it == files_.end()) return kOk;
  std::unique_ptr<OpenFile> f = std::move(it->second);
  files_.erase(it);
  if (f->is_device()) return close_device(*f, device_message_);
  if (f->kind != FileKind::Output) return kOk;
  int err = write_gathered(*f, faults_);
  if (const int e = faults_.on_close ? faults_.on_close(f->host) : kOk; err == kOk) err = e;
  const int fd = std::exchange(f->fd, -1);
  if (Tally{faults_, f->host}("close", ::close(fd)) != 0 && err == kOk) err = dos_error_of(errno);
  return err;
}

int Dos::commit_as(int fileno, std::string_view leaf, bool* not_placed) {
  if (not_placed) *not_placed = false;
  OpenFile* f = find_open(files_, fileno);
  if (!f) return kErrBadFileNumber;
  if (f->kind != FileKind::Output) return kErrBadFileMode;
  const fs::path tmp = f->host;
  const fs::path dir = tmp.parent_path();
  const bool bad_leaf =
      leaf.empty() || is_device_name(leaf) || leaf.find_first_of("\\/:") != leaf.npos;
  fs::path target = dir / find_entry(dir, std::string(leaf)).value_or(std::string(leaf));
  const Tally tally{faults_, tmp};
  // The mode and the flush are for the whole file: what it gathered first.
  int err = write_gathered(*f, faults_);
  if (err == kOk && f->own && !bad_leaf && tally("fchmod", ::fchmod(f->fd, mode_for(target))) != 0)
    err = dos_error_of(errno);
  if (err == kOk && tally("fsync", ::fsync(f->fd)) != 0) err = dos_error_of(errno);
  if (const int e = close(fileno); err == kOk) err = e;
  const bool closed = err == kOk;
  std::error_code ec;
  if (err == kOk && bad_leaf) err = kErrBadFileName;
  const fs::file_status old = fs::symlink_status(target, ec);
  // Only a file or a link is replaced: a directory, a FIFO or a device
  // there is not the run's to remove.
  if (err == kOk && fs::exists(old) && !fs::is_regular_file(old) && !fs::is_symlink(old))
    err = kErrPathFileAccess;
  // A file without write permission is write-protected, as DOS's read-only
  // attribute made it: a rename must not slip past what an open would refuse
  // (even for root, whom the permission bits do not stop).
  if (err == kOk && fs::is_regular_file(old) &&
      (old.permissions() & fs::perms::owner_write) == fs::perms::none)
    err = kErrPermissionDenied;
  if (err == kOk && is_open_on(target)) err = kErrFileAlreadyOpen;
  if (err == kOk && ::rename(tmp.c_str(), target.c_str()) != 0) err = dos_error_of(errno);
  if (err != kOk) {
    ::unlink(tmp.c_str());
    if (not_placed) *not_placed = closed;
    return err;
  }
  return sync_dir(dir);
}

void Dos::discard(int fileno) {
  OpenFile* f = find_open(files_, fileno);
  if (!f || !(f->kind == FileKind::Output || (f->kind == FileKind::Records && f->own))) return;
  const fs::path host = f->host;
  f->gathered.clear();  // the file goes: nothing of it is written
  close(fileno);
  ::unlink(host.c_str());
}
void Dos::close_all() {
  // Whatever was written reaches the files, as a close would have it.
  for (auto& [n, f] : files_)
    if (f->kind == FileKind::Output) write_gathered(*f, faults_);
  files_.clear();
}
bool Dos::is_open(int fileno) const {
  return files_.count(fileno) != 0;
}

OpenFile* Dos::input_with_data(int fileno, int& err) {
  OpenFile* f = find_open(files_, fileno);
  err = !f                           ? kErrBadFileNumber
        : f->kind != FileKind::Input ? kErrBadFileMode
        : f->pos >= f->data.size()   ? kErrInputPastEnd
                                     : kOk;
  return err == kOk ? f : nullptr;
}

int Dos::read_line(int fileno, std::string& line) {
  int err = kOk;
  OpenFile* f = input_with_data(fileno, err);
  if (!f) return err;
  const std::string& d = f->data;
  size_t nl = d.find('\n', f->pos);
  size_t end = nl == std::string::npos ? d.size() : nl;
  line = d.substr(f->pos, end - f->pos);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  f->pos = nl == std::string::npos ? d.size() : nl + 1;
  return kOk;
}

int Dos::read_item(int fileno, std::string& item) {
  int err = kOk;
  OpenFile* f = input_with_data(fileno, err);
  if (!f) return err;
  const std::string& d = f->data;
  skip_blanks(*f);
  item.clear();
  if (f->pos < d.size() && d[f->pos] == '"') {
    ++f->pos;
    while (f->pos < d.size() && d[f->pos] != '"' && !line_end_at(d, f->pos)) item += d[f->pos++];
    // Whatever stands between the closing quote and the delimiter is dropped.
    while (f->pos < d.size() && d[f->pos] != ',' && !line_end_at(d, f->pos)) ++f->pos;
  } else {
    while (f->pos < d.size() && d[f->pos] != ',' && !line_end_at(d, f->pos)) item += d[f->pos++];
    while (!item.empty() && item.back() == ' ') item.pop_back();
  }
  consume_delimiter(*f);
  return kOk;
}

int Dos::read_number(int fileno, double& value) {
  int err = kOk;
  OpenFile* f = input_with_data(fileno, err);
  if (!f) return err;
  const std::string& d = f->data;
  skip_blanks(*f);
  std::string item;
  while (f->pos < d.size() && d[f->pos] != ',' && d[f->pos] != ' ' && !line_end_at(d, f->pos))
    item += d[f->pos++];
  // Blanks after a number belong to it ("number form"): the delimiter behind
  // them is consumed too, so the next LINE INPUT starts on the next record.
  skip_blanks(*f);
  consume_delimiter(*f);
  value = imagedef::number_item_value(item);
  return kOk;
}

bool Dos::at_eof(int fileno) const {
  const OpenFile* f = find_open(files_, fileno);
  return !f || f->kind != FileKind::Input || f->pos >= f->data.size();
}

size_t Dos::position(int fileno) const {
  const OpenFile* f = find_open(files_, fileno);
  return f && f->kind == FileKind::Input ? f->pos : 0;
}

int Dos::write_line(int fileno, std::string_view text) {
  std::string t(text);
  t += "\r\n";
  return write_text(fileno, t);
}

int Dos::write_text(int fileno, std::string_view text) {
  OpenFile* f = find_open(files_, fileno);
  if (!f) return kErrBadFileNumber;
  if (f->is_device()) return device_write(*f, text, scrn_, scrn_attr_);
  if (f->kind != FileKind::Output) return kErrBadFileMode;
  if (text.empty()) return kOk;
  if (faults_.on_write)
    if (int e = faults_.on_write(f->host)) return e;
  f->gathered.append(text);
  return f->gathered.size() < kWriteOutBytes ? kOk : write_gathered(*f, faults_);
}

int Dos::write_out(int fileno) {
  OpenFile* f = find_open(files_, fileno);
  if (!f) return kErrBadFileNumber;
  return f->kind == FileKind::Output ? write_gathered(*f, faults_) : kOk;
}

int Dos::get_record(int fileno, int n, std::string& rec) {
  OpenFile* f = find_open(files_, fileno);
  if (!f) return kErrBadFileNumber;
  if (f->kind != FileKind::Records) return kErrBadFileMode;
  if (n < 1 || n > kMaxRecord) return kErrBadRecordNumber;
  const size_t len = static_cast<size_t>(f->reclen);
  const size_t off = size_t(n - 1) * len;
  if (f->held) {
    rec.assign(len, ' ');  // past the end: blanks
    if (off < f->data.size()) {
      const size_t k = std::min(len, f->data.size() - off);
      rec.replace(0, k, f->data, off, k);
    }
    return kOk;
  }
  std::string buf(len, ' ');
  const Tally tally{faults_, f->host};
  size_t got = 0;
  while (got < buf.size()) {
    ssize_t k =
        tally("pread", ::pread(f->fd, buf.data() + got, buf.size() - got, off_t(off + got)));
    if (k < 0 && errno == EINTR) continue;
    if (k < 0) return dos_error_of(errno);
    if (k == 0) break;  // past the end: the rest stays blank
    got += static_cast<size_t>(k);
  }
  rec = std::move(buf);
  return kOk;
}

int Dos::put_record(int fileno, int n, std::string_view rec) {
  return put_records(fileno, n, {std::string(rec)});
}

int Dos::put_records(int fileno, int first, const std::vector<std::string>& recs) {
  OpenFile* f = find_open(files_, fileno);
  if (!f) return kErrBadFileNumber;
  if (f->kind != FileKind::Records) return kErrBadFileMode;
  if (first < 1 || first > kMaxRecord || recs.size() > size_t(kMaxRecord - first) + 1)
    return kErrBadRecordNumber;
  if (!f->writable) return kErrPermissionDenied;
  const size_t len = static_cast<size_t>(f->reclen);
  std::string bytes;
  int refused = kOk;
  for (const std::string& r : recs) {
    if (faults_.on_write && (refused = faults_.on_write(f->host)) != kOk) break;
    const size_t at = bytes.size();
    bytes.append(r, 0, len);
    bytes.resize(at + len, ' ');
  }
  const size_t off = size_t(first - 1) * len;
  const int err = bytes.empty() ? kOk
                  : f->held     ? write_held(*f, off, bytes, faults_)
                                : write_direct(*f, off, bytes, faults_);
  return err != kOk ? err : refused;
}

std::filesystem::path Dos::host_path(std::string_view dos_name) const {
  if (is_device_name(dos_name)) return {};
  Resolved r = resolve(root_, dir_, dos_name);
  return r.err == kOk ? r.host : std::filesystem::path();
}

}  // namespace dos
