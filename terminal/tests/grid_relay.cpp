// For end-to-end tests in tmux: the grid a program holds (its answer on the
// descriptor named by XELO1_SCREEN_DUMP), asked for from outside while the
// program runs as a job of an interactive shell.
//
//   grid_relay serve SOCKET PROGRAM [ARG...]
//     becomes PROGRAM with a screen-dump descriptor; a process of its own
//     passes each request on SOCKET (a Unix socket it makes) to it and the
//     answer back, until the program's descriptor closes.
//   grid_relay ask SOCKET
//     prints the grid as 25 lines of text (code page 437 as UTF-8, trailing
//     blanks cut, as tmux's capture-pane prints them), then "cursor ROW,COL"
//     (0-based, as tmux counts) or "cursor hidden".
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/cp437.h"
#include "console/screen.h"
#include "console/utf8.h"

namespace {

constexpr size_t kAnswer = console::kRows * console::kCols * 2 + 3;

sockaddr_un address(const char* path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path);
  return a;
}

// Reads n bytes, waiting at most five seconds for each part.
bool read_all(int fd, std::string& out, size_t n) {
  char buf[4096];
  while (out.size() < n) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) return false;
    const ssize_t got = read(fd, buf, std::min(sizeof buf, n - out.size()));
    if (got <= 0) return false;
    out.append(buf, static_cast<size_t>(got));
  }
  return true;
}

void write_all(int fd, const std::string& s) {
  for (size_t done = 0; done < s.size();) {
    const ssize_t n = write(fd, s.data() + done, s.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// The relay: it never touches the terminal, so the job's stops are the
// program's alone.
[[noreturn]] void relay(int program, const char* path) {
  const int null = open("/dev/null", O_RDWR);
  for (int fd = 0; fd <= 2; ++fd) dup2(null, fd);
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un a = address(path);
  unlink(path);
  if (bind(listener, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
      listen(listener, 4) != 0)
    _exit(1);
  for (;;) {
    pollfd p[2] = {{program, POLLIN, 0}, {listener, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) continue;
    if (p[0].revents) break;  // the program's end of the pair has closed
    if (!(p[1].revents & POLLIN)) continue;
    const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    std::string answer;
    if (write(program, "d", 1) == 1 && read_all(program, answer, kAnswer))
      write_all(client, answer);
    close(client);
  }
  unlink(path);
  _exit(0);
}

int serve(const char* path, char** argv) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return std::perror("socketpair"), 1;
  const pid_t child = fork();
  if (child < 0) return std::perror("fork"), 1;
  if (child == 0) {
    close(sv[1]);
    relay(sv[0], path);
  }
  close(sv[0]);
  setenv("XELO1_SCREEN_DUMP", std::to_string(sv[1]).c_str(), 1);
  execvp(argv[0], argv);
  std::perror(argv[0]);
  return 127;
}

int ask(const char* path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un a = address(path);
  std::string d;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
      !read_all(fd, d, kAnswer)) {
    std::fprintf(stderr, "grid_relay: no grid from %s\n", path);
    return 1;
  }
  for (int r = 0; r < console::kRows; ++r) {
    std::string line;
    for (int c = 0; c < console::kCols; ++c)
      console::append_utf8(
          line, console::cp437_to_unicode(static_cast<uint8_t>(d[(r * console::kCols + c) * 2])));
    line.erase(line.find_last_not_of(' ') + 1);
    std::printf("%s\n", line.c_str());
  }
  const auto at = [&](size_t i) { return static_cast<uint8_t>(d[kAnswer - 3 + i]); };
  if (at(2))
    std::printf("cursor %d,%d\n", at(0) - 1, at(1) - 1);
  else
    std::printf("cursor hidden\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "serve") == 0) return serve(argv[2], argv + 3);
  if (argc == 3 && std::strcmp(argv[1], "ask") == 0) return ask(argv[2]);
  std::fprintf(stderr, "usage: grid_relay serve SOCKET PROGRAM [ARG...] | ask SOCKET\n");
  return 2;
}
