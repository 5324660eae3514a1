// xelo-web against xelo-entry's own store: xelo-web on a loopback port
// over a sheet of its own, a clerk logged in storing N records by POST on
// one kept-alive connection, beside N stores of records::CsvSheet (what
// F10 does in xelo-entry) on the same kind of sheet. Then 100 clients
// store at once; every row must be there once. Prints the time per store
// of each (median, p95) and their ratio, the server's private memory idle
// and at its peak while the clients log in and while they store, and the
// bytes of the form's page.
//
//   web_bench XELO-WEB XELO-IMG IMAGE-JSON [--quick | --large]
//
// Exit status 0, 1 when a store is refused or lost or the server fails.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <latch>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "records/csv_sheet.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char kClerk[] = "anna";  // and client0..client99
const char kPassword[] = "correct horse";

double ms_since(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

double at(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))];
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int run(const std::vector<std::string>& argv, const std::string& input = "") {
  int in[2];
  if (::pipe(in) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::close(in[1]);
    std::vector<char*> a;
    for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
    a.push_back(nullptr);
    ::execv(a[0], a.data());
    ::_exit(127);
  }
  ::close(in[0]);
  if (!input.empty() && ::write(in[1], input.data(), input.size()) < 0) std::perror("write");
  ::close(in[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One kept-alive HTTP/1.1 connection to the server.
class Conn {
 public:
  explicit Conn(int port) : port_(port) {}
  ~Conn() {
    if (fd_ >= 0) ::close(fd_);
  }
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;

  // The status, 0 when the connection failed; head and body of the answer.
  int request(const std::string& method, const std::string& path, const std::string& body,
              const std::string& cookie, std::string& head, std::string& out) {
    if (fd_ < 0 && !open()) return 0;
    const std::string host = "127.0.0.1:" + std::to_string(port_);
    std::string r = method + " " + path + " HTTP/1.1\r\nHost: " + host + "\r\n";
    if (!cookie.empty()) r += "Cookie: " + cookie + "\r\n";
    if (method == "POST")
      r += "Origin: http://" + host +
           "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n";
    r += "\r\n" + body;
    if (::send(fd_, r.data(), r.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(r.size())) return 0;
    return answer(head, out);
  }

 private:
  bool open() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port_));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  int answer(std::string& head, std::string& out) {
    size_t end;
    while ((end = buf_.find("\r\n\r\n")) == std::string::npos)
      if (!more()) return 0;
    head = buf_.substr(0, end);
    const size_t cl = head.find("Content-Length: ");
    const size_t length = cl == std::string::npos ? 0 : std::stoul(head.substr(cl + 16));
    while (buf_.size() < end + 4 + length)
      if (!more()) return 0;
    out = buf_.substr(end + 4, length);
    buf_.erase(0, end + 4 + length);
    return std::atoi(head.c_str() + 9);
  }
  bool more() {
    char b[65536];
    const ssize_t n = ::recv(fd_, b, sizeof b, 0);
    if (n <= 0) return false;
    buf_.append(b, static_cast<size_t>(n));
    return true;
  }
  int port_;
  int fd_ = -1;
  std::string buf_;
};

// A clerk logged in: its connection, cookie and token.
struct Clerk {
  Clerk(int port, std::string name) : conn(port), name(std::move(name)) {}
  bool log_in() {
    std::string head, body;
    const std::string post = "name=" + name + "&password=correct+horse";
    if (conn.request("POST", "/login", post, "", head, body) == 0) return false;
    const size_t c = head.find("xelo_session=");
    if (c == std::string::npos) return false;
    cookie = head.substr(c, head.find_first_of(";\r", c) - c);
    if (conn.request("GET", "/f/CLERKS", "", cookie, head, page) != 200) return false;
    const size_t t = page.find("name=\"t\" value=\"");
    if (t == std::string::npos) return false;
    token = page.substr(t + 16, 64);
    return true;
  }
  bool store(const std::string& name, int id) {
    std::string head, body;
    const std::string post =
        "t=" + token + "&p=1&do=store&v0=" + name + "&v1=" + std::to_string(id);
    return conn.request("POST", "/f/CLERKS", post, cookie, head, body) == 200 &&
           body.find("stored in CLERKS.CSV") != std::string::npos;
  }
  Conn conn;
  std::string name, cookie, token, page;
};

long private_kb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string key;
  long kb = 0;
  while (in >> key) {
    if (key == "Private_Dirty:") {
      in >> kb;
      return kb;
    }
    in.ignore(1 << 20, '\n');
  }
  return -1;
}

// xelo-web serving the image of DIR, its port once it says so.
struct Server {
  pid_t pid = -1;
  int port = 0;
  bool start(const std::string& web, const fs::path& dir) {
    const fs::path log = dir / "log";
    pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir.c_str()) != 0) ::_exit(127);
      std::FILE* f = std::fopen(log.c_str(), "wx");
      if (!f) ::_exit(127);
      ::dup2(::fileno(f), 2);
      ::execl(web.c_str(), web.c_str(), "--listen", "127.0.0.1:0", "--clerks", "clerks",
              "--max-per-address", "200", "--idle-timeout", "60", "CLERKS.IMG", nullptr);
      ::_exit(127);
    }
    for (int i = 0; i < 200; ++i) {
      const std::string text = read_file(log);
      const size_t at = text.find("serving on http://127.0.0.1:");
      if (at != std::string::npos) {
        port = std::atoi(text.c_str() + at + 28);
        return port > 0;
      }
      ::usleep(20000);
    }
    std::fprintf(stderr, "xelo-web did not start: %s\n", read_file(log).c_str());
    return false;
  }
  ~Server() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

std::vector<double> own_stores(const fs::path& sheet, int n) {
  using K = records::ValueKind;
  records::CsvSheet s(sheet);
  std::vector<double> ms;
  if (!s.open({{"NAME", 1, K::kText, false, 30}, {"ID", 2, K::kInteger, true, 6}}, {}, 0).empty())
    return ms;
  for (int i = 0; i < n; ++i) {
    const auto t = Clock::now();
    const records::Record r{{"own store " + std::to_string(i), std::to_string(500000 + i)}};
    if (s.store(r, 0, {}).outcome != records::StoreResult::Outcome::kStored) return {};
    ms.push_back(ms_since(t));
  }
  return ms;
}

// Every row of the sheet once and no other: the IDs FROM..FROM+COUNT-1.
bool every_row_once(const fs::path& sheet, int from, int count) {
  std::istringstream in(read_file(sheet));
  std::string line;
  std::set<int> ids;
  int rows = 0;
  std::getline(in, line);  // the field names
  while (std::getline(in, line)) {
    const int id = std::atoi(line.c_str() + line.rfind(',') + 1);
    if (id >= from && id < from + count) ids.insert(id);
    ++rows;
  }
  return rows == count && static_cast<int>(ids.size()) == count;
}

// A clerk of its own for each client, as a clerk's sessions are few; the
// password's hash is the first clerk's.
bool more_clerks(const fs::path& file, int clients) {
  const std::string first = read_file(file);
  const size_t colon = first.find(':');
  if (colon == std::string::npos) return false;
  std::ofstream out(file, std::ios::app);
  for (int c = 0; c < clients; ++c) out << "client" << c << first.substr(colon);
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: web_bench XELO-WEB XELO-IMG IMAGE-JSON [--quick | --large]\n");
    return 2;
  }
  const std::string mode = argc > 4 ? argv[4] : "";
  const int n = mode == "--quick" ? 20 : mode == "--large" ? 2000 : 500;
  const int clients = 100, each = mode == "--quick" ? 2 : mode == "--large" ? 20 : 10;
  test_support::TempDir dir("xwebbench");
  const fs::path d = dir.path();
  if (run({argv[2], "import", "-o", (d / "CLERKS.IMG").string(), argv[3]}) != 0 ||
      run({argv[1], "--add-clerk", kClerk, (d / "clerks").string()},
          std::string(kPassword) + "\n") != 0 ||
      !more_clerks(d / "clerks", clients))
    return 1;
  Server server;
  if (!server.start(fs::absolute(argv[1]).string(), d)) return 1;

  Clerk one(server.port, kClerk);
  if (!one.log_in()) return std::fprintf(stderr, "cannot log in\n"), 1;
  std::vector<double> web;
  for (int i = 0; i < n; ++i) {
    const auto t = Clock::now();
    if (!one.store("web+store+" + std::to_string(i), 100000 + i))
      return std::fprintf(stderr, "store %d refused\n", i), 1;
    web.push_back(ms_since(t));
  }
  fs::create_directory(d / "own");
  const std::vector<double> own = own_stores(d / "own" / "CLERKS.CSV", n);
  if (own.empty()) return std::fprintf(stderr, "the own store failed\n"), 1;
  const long idle_kb = private_kb(server.pid);

  // The logins first, all at once, then the stores, all at once: the
  // password's hash takes memory of its own, apart from the stores'.
  std::atomic<int> refused{0}, phase{0};
  std::atomic<bool> done{false};
  long peak_kb[2] = {0, 0};
  std::thread watch([&] {
    while (!done) {
      long& p = peak_kb[phase];
      p = std::max(p, private_kb(server.pid));
      ::usleep(2000);
    }
  });
  std::latch logged(clients), go(1);
  std::vector<std::thread> many;
  for (int c = 0; c < clients; ++c)
    many.emplace_back([&, c] {
      Clerk k(server.port, "client" + std::to_string(c));
      const bool in = k.log_in();
      logged.count_down();
      go.wait();
      for (int i = 0; i < each; ++i)
        if (!in || !k.store("client+" + std::to_string(c), 200000 + c * 1000 + i)) ++refused;
    });
  logged.wait();
  phase = 1;
  const auto t = Clock::now();
  go.count_down();
  for (auto& th : many) th.join();
  const double load_ms = ms_since(t);
  done = true;
  watch.join();

  bool whole = false;
  {
    // The web sheet: the N of the one clerk and each client's, each once.
    std::set<int> want;
    std::istringstream in(read_file(d / "CLERKS.CSV"));
    std::string line;
    std::multiset<int> ids;
    std::getline(in, line);
    while (std::getline(in, line)) ids.insert(std::atoi(line.c_str() + line.rfind(',') + 1));
    for (int i = 0; i < n; ++i) want.insert(100000 + i);
    for (int c = 0; c < clients; ++c)
      for (int i = 0; i < each; ++i) want.insert(200000 + c * 1000 + i);
    whole = ids.size() == want.size() && std::set<int>(ids.begin(), ids.end()) == want;
  }
  const bool own_whole = every_row_once(d / "own" / "CLERKS.CSV", 500000, n);

  std::printf(
      "store, %d in a row:   web %.3f ms (p95 %.3f), xelo-entry's own %.3f ms (p95 %.3f): %.2f x\n",
      n, at(web, 0.5), at(web, 0.95), at(own, 0.5), at(own, 0.95), at(web, 0.5) / at(own, 0.5));
  std::printf("%d clients at once, %d stores each: %.0f ms, %d refused, sheet %s\n", clients, each,
              load_ms, refused.load(), whole ? "holds every row once" : "NOT every row once");
  std::printf("server Private_Dirty: idle %ld kB, %d logging in %ld kB, %d storing %ld kB\n",
              idle_kb, clients, peak_kb[0], clients, peak_kb[1]);
  std::printf("form page: %zu bytes\n", one.page.size());
  if (refused > 0) {  // what the server answered them
    std::istringstream log(read_file(d / "log"));
    std::string line;
    for (int shown = 0; std::getline(log, line) && shown < 5;)
      if (line.size() > 4 && line.compare(line.size() - 4, 4, " 200") != 0 &&
          line.compare(line.size() - 4, 4, " 303") != 0 &&
          line.find(" stored row ") == std::string::npos)
        std::fprintf(stderr, "%s\n", line.c_str()), ++shown;
  }
  return refused == 0 && whole && own_whole ? 0 : 1;
}
