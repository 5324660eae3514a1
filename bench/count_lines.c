/* The stand-in for the start of xelo-entry on a CSV sheet: what wc -l
   does, the line ends of a file counted a buffer at a time. */
#include "bench/count_lines.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

long count_lines(const char* path) {
  static char buf[1 << 18];
  long lines = 0;
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return -1;
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    for (const char *p = buf, *e = buf + n; (p = memchr(p, '\n', (size_t)(e - p))) != NULL; ++p)
      ++lines;
  }
  close(fd);
  return lines;
}
