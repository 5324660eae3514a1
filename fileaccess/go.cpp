#include "fileaccess/go.h"

#include <cctype>
#include <string_view>

#include "core/text.h"

namespace fileaccess {

using namespace core;
namespace {

constexpr std::string_view kTableName = "GDRVTBL.1";
constexpr int kTableRecLen = 37;
constexpr int kGotoDriveFile = 17;
constexpr int kMapPathFile = 15;

using core::trim;
using core::upper;

// At most 8 characters before the first "." and at most 3 after it.
bool name_fits(const std::string& name) {
  size_t dot = name.find('.');
  if (dot == std::string::npos) return true;
  return dot <= 8 && name.size() - dot - 1 <= 3;
}

// A mapped path from the table is taken only when it is plain text that a
// DOS path could be: a bad record must not send GO somewhere unexpected.
bool plain_path_text(std::string_view s) {
  static constexpr std::string_view kBad = " *?\"<>|+,;=[]";
  for (unsigned char ch : s)
    if (ch < 32 || ch > 126 || kBad.find(static_cast<char>(ch)) != std::string_view::npos)
      return false;
  return true;
}

// Bytes 2..37 of a table record: cut at a NUL, blanks at both ends removed.
std::string mapped_text(const std::string& rec) {
  std::string body = rec.size() > 1 ? rec.substr(1) : std::string();
  size_t nul = body.find('\0');
  if (nul != std::string::npos) body.resize(nul);
  return trim(body);
}

// Reads record n of the table; false when the table is missing or unreadable.
bool read_table_record(core::Context& c, int fileno, int n, std::string& rec) {
  dos::Dos& dos = c.dos;
  // The record mode would create a missing table: look before opening.
  if (dos.open_input(fileno, kTableName) != dos::kOk) return false;
  dos.close(fileno);
  if (dos.open_records(fileno, kTableName, kTableRecLen) != dos::kOk) return false;
  int err = dos.get_record(fileno, n, rec);
  dos.close(fileno);
  return err == dos::kOk;
}

void set_back(core::Context& c, int drive, const std::string& dir) {
  if (c.dos.current_drive() != drive) c.dos.SETDRV(drive);
  if (c.dos.current_dir() != dir) c.dos.CHDIR("\\" + dir);
}

bool valid_mode(const std::string& mode, char& m) {
  std::string t = upper(trim(mode));
  if (t.size() != 1 || std::string_view("IOARKNS").find(t[0]) == std::string_view::npos)
    return false;
  m = t[0];
  return true;
}

int open_by_mode(core::Context& c, char mode, const std::string& f, int fileno, int reclen,
                 size_t limit) {
  switch (mode) {
    case 'I':
      return c.dos.open_input(fileno, f, limit);
    case 'O':
      return c.dos.open_output(fileno, f);
    case 'A':
      return c.dos.open_append(fileno, f);
    case 'R':
      return c.dos.open_records(fileno, f, reclen);
    case 'N':
      return c.dos.open_new(fileno, f);
    case 'S':
      return c.dos.open_own_records(fileno, f, reclen);
    default:
      return c.dos.remove(f);
  }
}

// Steps 4 to 6 of GO: where the file is opened. Returns 0 or an error; on
// return f is the name to open and the drive/directory may have moved.
int go_to_place(core::Context& c, int fileno, std::string d, std::string p, std::string& f) {
  if (p.empty()) {
    if (d.empty()) return 0;
    std::string md, mp;
    int st = 0;
    DRVMAP(c, fileno, d, md, mp, st);
    if (st != 0 || mp.empty()) {
      if (st == 0) d = md;
      f = d + ":" + f;
      return 0;
    }
    d = md;
    p = mp;
  }
  if (!d.empty() && c.dos.SETDRV(d[0] - 'A') != 0) return kGoBadDrive;
  if (c.dos.CHDIR(p) != 0) return kGoBadDir;
  return 0;
}

}  // namespace

void SPLITPATH(int mode, const std::string& path, std::string& drive, std::string& dir,
               std::string& name, int& status) {
  status = 0;
  drive.clear();
  dir.clear();
  name.clear();
  std::string s = trim(path);
  // Device names pass in any letter case: the printer device of the
  // hand-over block may be written in small letters.
  if (!dos::is_device_name(s)) {
    size_t colon = s.find(':');
    if (colon != std::string::npos) {
      if (colon != 1 || s[0] < 'A' || s[0] > 'Z') {
        status = 1;
        return;
      }
      drive = s.substr(0, 1);
      s = trim(s.substr(2));
    }
    if (mode == 2) {
      dir = s;
      return;
    }
    if (!s.empty() && s.back() == '\\') {
      status = 3;
      return;
    }
    size_t slash = s.rfind('\\');
    if (slash == std::string::npos) {
      name = s;
    } else {
      dir = s.substr(0, slash + 1);
      name = trim(s.substr(slash + 1));
    }
  } else {
    name = s;
  }
  if (!name_fits(name)) status = 3;
}

void DRVMAP(core::Context& c, int fileno, const std::string& letter, std::string& drive,
            std::string& dir, int& status) {
  status = 0;
  drive.clear();
  dir.clear();
  int n = letter.empty() ? 0 : std::toupper(static_cast<unsigned char>(letter[0])) - 64;
  if (n < 1 || n > 26) return;
  std::string rec;
  status = 1;
  if (!read_table_record(c, fileno, n, rec)) return;
  std::string text = mapped_text(rec);
  if (text.empty() || text == "UNMAPPED" || !plain_path_text(text)) return;
  std::string d, p, name;
  int st = 0;
  SPLITPATH(2, text, d, p, name, st);
  // A record that does not split cleanly into a drive and a directory maps
  // nothing (text spilt over from a longer neighbour record has no drive).
  if (st != 0 || !name.empty() || d.empty()) return;
  if (p.find(':') != std::string::npos) return;
  drive = d;
  dir = p;
  status = 0;
}

void CURDIR(core::Context& c, std::string& dir, std::string& drive, int& status) {
  dir = "\\" + c.dos.current_dir();
  drive = std::string(1, static_cast<char>('A' + c.dos.current_drive()));
  status = 0;
}

void SETDRVDIR(core::Context& c, const std::string& drive, const std::string& dir, int& status) {
  status = 0;
  std::string d = trim(drive);
  if (!d.empty()) {
    int n = static_cast<unsigned char>(d[0]) - 65;
    if (n < 0 || n > 25) {
      status = 1;
      return;
    }
    status = c.dos.SETDRV(n);
    if (status != 0) return;
  }
  std::string p = trim(dir);
  if (!p.empty()) status = c.dos.CHDIR(p);
}

void GOTODRIVE(core::Context& c, const std::string& path, int& status) {
  status = 0;
  if (path.empty()) return;
  std::string letter = path.substr(0, 1);
  std::string d, p;
  int st = 0;
  DRVMAP(c, kGotoDriveFile, letter, d, p, st);
  if (st != 0) {
    d = letter;
    p.clear();
  }
  SETDRVDIR(c, d, p, status);
}

void MAPPATH(core::Context& c, std::string& path) {
  std::string d, p, n;
  int st = 0;
  SPLITPATH(1, path, d, p, n, st);
  if (p.empty() && !d.empty()) {
    std::string md, mp;
    int ms = 0;
    DRVMAP(c, kMapPathFile, d, md, mp, ms);
    if (ms == 0) {
      d = md;
      p = mp;
    }
  }
  if (!d.empty()) d += ":";
  if (!p.empty() && p.back() != '\\') p += "\\";
  path = d + p + n;
}

namespace {

int go_limited(core::Context& c, const std::string& name, int fileno, int reclen,
               const std::string& mode, size_t limit) {
  char m = 0;
  if (!valid_mode(mode, m)) return kGoBadMode;
  const int old_drive = c.dos.current_drive();
  const std::string old_dir = c.dos.current_dir();
  std::string d, p, f;
  int st = 0;
  SPLITPATH(1, name, d, p, f, st);
  if (st != 0) return st == 1 ? kGoBadDrive : kGoBadName;
  int error = go_to_place(c, fileno, d, p, f);
  if (error == 0) error = open_by_mode(c, m, f, fileno, reclen, limit);
  // Whatever happened, the caller finds its drive and directory again.
  set_back(c, old_drive, old_dir);
  return error;
}

}  // namespace

void GO(core::Context& c, std::string& name, int& fileno, int& reclen, std::string& mode,
        int& error) {
  error = go_limited(c, name, fileno, reclen, mode, SIZE_MAX);
}

int go(core::Context& c, const std::string& name, int fileno, int reclen, const std::string& mode,
       size_t limit) {
  return go_limited(c, name, fileno, reclen, mode, limit);
}

}  // namespace fileaccess
