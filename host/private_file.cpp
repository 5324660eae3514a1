/*
 * Opens the file once and makes the checks and the read on that one descriptor, so another file
 * put at the name meanwhile changes nothing. The first reason found goes into why, which skips or
 * stops the read and empties bytes.
 */
#include "host/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

std::string read_private_file(const std::filesystem::path& p, std::string& bytes, size_t limit) {
  bytes.clear();
  // O_NONBLOCK keeps a FIFO at the name from hanging the open before S_ISREG can refuse it.
  const int fd = ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP ? "is a link: name the file itself" : std::strerror(errno);
  struct stat st {};
  std::string why;
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    why = "is not a regular file";
  } else if (st.st_mode & 077) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    why = std::string("is open to others (mode ") + mode + "): it must be 0600 or stricter";
  } else if (static_cast<unsigned long long>(st.st_size) > limit) {
    why = "larger than " + std::to_string(limit) + " bytes";
  }
  for (char buf[4096]; why.empty();) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) why = std::strerror(errno);
    if (n <= 0) break;
    bytes.append(buf, static_cast<size_t>(n));
    // Checked again as the file may grow after fstat.
    if (bytes.size() > limit) why = "larger than " + std::to_string(limit) + " bytes";
  }
  ::close(fd);
  if (!why.empty()) bytes.clear();
  return why;
}

}  // namespace host
