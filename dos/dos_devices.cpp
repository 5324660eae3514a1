// The character devices behind DOS device names: the screen, the print
// spooler and the serial ports.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "dos/dos_internal.h"

extern char** environ;

namespace dos {

using namespace console;
namespace {

constexpr int kSerialTimeoutMs = 5000;

// The queue of LPTn: from XELO_LPTn when set, else the spooler's default.
std::string printer_queue(std::string_view device) {
  const std::string var = "XELO_" + upper(device.substr(0, 4));
  const char* q = std::getenv(var.c_str());
  return q ? q : "";
}

// The spooler reads the text from a socket rather than a pipe: a spooler
// that dies early then gives an error on send (MSG_NOSIGNAL), never SIGPIPE.
// Its error output goes to a pipe that the close reads, so that a spooler
// without a printer is reported rather than lost.
int open_printer(std::string_view device, std::unique_ptr<OpenFile>& out) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return kErrDeviceUnavailable;
  int ep[2];
  if (pipe2(ep, O_CLOEXEC) != 0) {
    ::close(sv[0]);
    ::close(sv[1]);
    return kErrDeviceUnavailable;
  }
  shutdown(sv[0], SHUT_RD);
  SpawnActions fa;
  posix_spawn_file_actions_adddup2(&fa.a, sv[1], 0);
  posix_spawn_file_actions_addopen(&fa.a, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&fa.a, ep[1], 2);
  std::string queue = printer_queue(device);
  char arg0[] = "lp";
  char arg1[] = "-d";
  std::vector<char*> argv = {arg0};
  if (!queue.empty()) argv.insert(argv.end(), {arg1, queue.data()});
  argv.push_back(nullptr);
  pid_t pid = -1;
  // glibc reports a failed exec through the return value of posix_spawnp.
  int rc = posix_spawnp(&pid, "lp", &fa.a, nullptr, argv.data(), environ);
  ::close(sv[1]);
  ::close(ep[1]);
  if (rc != 0) {
    ::close(sv[0]);
    ::close(ep[0]);
    return kErrDeviceUnavailable;
  }
  out = std::make_unique<OpenFile>(FileKind::Printer);
  out->fd = sv[0];
  out->err_fd = ep[0];
  out->child = pid;
  return kOk;
}

// The first line of what the spooler wrote to its error output.
std::string drain(int fd) {
  std::string text;
  char buf[512];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (text.size() < 4096) text.append(buf, static_cast<size_t>(n));
  }
  const size_t nl = text.find('\n');
  return nl == std::string::npos ? text : text.substr(0, nl);
}

int open_serial(const char* dev, std::unique_ptr<OpenFile>& out) {
  // Non-blocking, so a port without carrier cannot hold the designer.
  int fd = ::open(dev, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return errno == EACCES || errno == EPERM ? kErrPermissionDenied : kErrDeviceUnavailable;
  if (!set_serial_line(fd)) {
    ::close(fd);
    return kErrDeviceFault;
  }
  out = std::make_unique<OpenFile>(FileKind::Serial);
  out->fd = fd;
  return kOk;
}

int serial_write(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, kSerialTimeoutMs) <= 0) return kErrDeviceTimeout;
    } else {
      return kErrDeviceFault;
    }
  }
  return kOk;
}

int printer_write(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return kErrDeviceFault;
    }
  }
  return kOk;
}

}  // namespace

bool set_serial_line(int fd) {
  if (!isatty(fd)) return true;  // a pipe or file standing in for the port
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  // The bytes go out exactly as written; the modem lines are not waited for.
  cfmakeraw(&t);
  t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | CLOCAL | CREAD;
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

OpenFile::~OpenFile() {
  if (fd >= 0) ::close(fd);
  if (err_fd >= 0) ::close(err_fd);
  if (child > 0) wait_child(child);
}

int close_device(OpenFile& f, std::string& message) {
  if (f.kind != FileKind::Printer) return kOk;
  ::close(std::exchange(f.fd, -1));  // the end of the text for the spooler
  message = drain(f.err_fd);
  ::close(std::exchange(f.err_fd, -1));
  const int status = wait_child(std::exchange(f.child, -1));
  const bool ok = status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (ok) message.clear();
  return ok ? kOk : kErrDeviceFault;
}

std::string leaf_of(std::string_view name) {
  const size_t cut = name.find_last_of("\\/:");
  return std::string(cut == std::string_view::npos ? name : name.substr(cut + 1));
}

bool is_device_name(std::string_view name) {
  static constexpr std::array<std::string_view, 6> kNames = {
      "SCRN:", "LPT1:", "LPT2:", "LPT3:", "COM1:", "COM2:"};
  const std::string u = upper(name);
  for (auto n : kNames)
    if (u == n) return true;
  return false;
}

int open_device(std::string_view name, Screen* scrn, std::unique_ptr<OpenFile>& out) {
  const std::string u = upper(name);
  if (u == "SCRN:") {
    if (!scrn) return kErrDeviceUnavailable;
    out = std::make_unique<OpenFile>(FileKind::Screen);
    return kOk;
  }
  if (u == "COM1:") return open_serial("/dev/ttyS0", out);
  if (u == "COM2:") return open_serial("/dev/ttyS1", out);
  return open_printer(u, out);
}

int device_write(OpenFile& f, std::string_view bytes, Screen* scrn, uint8_t attr) {
  switch (f.kind) {
    case FileKind::Screen:
      scrn->tty_write(bytes, attr);
      return kOk;
    case FileKind::Printer:
      return printer_write(f.fd, bytes);
    case FileKind::Serial:
      return serial_write(f.fd, bytes);
    default:
      return kErrBadFileMode;
  }
}

}  // namespace dos
