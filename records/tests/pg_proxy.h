// A proxy between libpq and the test cluster's socket that cuts one
// connection at a chosen statement: before the server sees it, or after the
// server has answered it in full (its commit done) but before the client
// hears the answer. What should happen meanwhile (the server stopped or
// restarted) runs at the cut. Or, at the same points, the connection stops
// passing bytes either way, as a network that stops answering, until the
// proxy resumes and passes on what it held. Everything else is passed on
// as it is.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace records_test {

class PgProxy {
 public:
  enum class Cut { kBefore, kAfterAnswer };

  // Listens in dir under libpq's socket name and passes each connection on
  // to the server's socket in server_dir.
  PgProxy(const std::filesystem::path& dir, const std::filesystem::path& server_dir)
      : dir_(dir), server_(server_dir / ".s.PGSQL.5432") {
    listen_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un a = address(dir / ".s.PGSQL.5432");
    if (listen_ < 0 || bind(listen_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 ||
        listen(listen_, 16) != 0 || pipe2(wake_, O_CLOEXEC) != 0)
      return;
    thread_ = std::thread([this] { loop(); });
  }
  ~PgProxy() {
    if (thread_.joinable()) {
      (void)!write(wake_[1], "x", 1);
      thread_.join();
    }
    for (Link& l : links_) drop(l);
    for (int fd : {listen_, wake_[0], wake_[1]})
      if (fd >= 0) close(fd);
  }
  PgProxy(const PgProxy&) = delete;
  PgProxy& operator=(const PgProxy&) = delete;

  bool listening() const { return thread_.joinable(); }
  const std::filesystem::path& dir() const { return dir_; }

  // The next client message that holds `text` cuts its connection.
  void cut_at(std::string text, Cut when, std::function<void()> at_cut) {
    std::lock_guard<std::mutex> hold(mutex_);
    text_ = std::move(text);
    when_ = when;
    at_cut_ = std::move(at_cut);
    cuts_done_ = 0;
    stall_ = false;
  }
  int cuts_done() const { return cuts_done_; }

  // The next client message that holds `text` stops its connection.
  void stall_at(std::string text, Cut when) {
    std::lock_guard<std::mutex> hold(mutex_);
    text_ = std::move(text);
    when_ = when;
    stall_ = true;
    stalls_done_ = 0;
  }
  int stalls_done() const { return stalls_done_; }
  // The stopped connections pass on what they held, and go on.
  void resume() { (void)!write(wake_[1], "r", 1); }

 private:
  struct Link {
    int client = -1, server = -1;
    std::string from_client, from_server;
    std::string held;      // the client's bytes from a stopping message on
    bool started = false;  // the startup packet has passed
    bool holding = false;  // the server's bytes are held until its ReadyForQuery
    bool stalled = false;  // nothing passes until resume()
  };

  static sockaddr_un address(const std::filesystem::path& p) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, p.c_str(), sizeof a.sun_path - 1);
    return a;
  }
  static uint32_t be32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
  }
  static void send_all(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }
  static void drop(Link& l) {
    for (int* fd : {&l.client, &l.server})
      if (*fd >= 0) {
        close(*fd);
        *fd = -1;
      }
  }

  void accept_one() {
    const int c = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) return;
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un a = address(server_);
    if (s < 0 || connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
      if (s >= 0) close(s);
      close(c);  // the server is not there: the client hears the connection close
      return;
    }
    Link l;
    l.client = c;
    l.server = s;
    links_.push_back(std::move(l));
  }

  // One whole message from the client's bytes, or "" while it is not all there.
  static std::string next_message(Link& l) {
    const size_t head = l.started ? 1 : 0;
    if (l.from_client.size() < head + 4) return "";
    const size_t total = head + be32(l.from_client, head);
    if (l.from_client.size() < total) return "";
    std::string m = l.from_client.substr(0, total);
    l.from_client.erase(0, total);
    // SSL and GSS requests come before the startup packet.
    if (!l.started && be32(m, 4) != 80877103 && be32(m, 4) != 80877104) l.started = true;
    return m;
  }

  void cut(Link& l) {
    std::function<void()> at_cut;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      at_cut = std::move(at_cut_);
      text_.clear();
    }
    if (at_cut) at_cut();
    drop(l);
    ++cuts_done_;
  }

  void stop(Link& l) {
    {
      std::lock_guard<std::mutex> hold(mutex_);
      text_.clear();
    }
    l.stalled = true;
    ++stalls_done_;
  }

  // The held bytes go on: a held message before the client's later ones.
  void go_on(Link& l) {
    if (!l.stalled) return;
    l.stalled = false;
    l.holding = false;
    send_all(l.server, std::exchange(l.held, ""));
    send_all(l.client, std::exchange(l.from_server, ""));
  }

  void from_client(Link& l) {
    char buf[65536];
    const ssize_t n = read(l.client, buf, sizeof buf);
    if (n <= 0) return drop(l);
    l.from_client.append(buf, static_cast<size_t>(n));
    for (std::string m = next_message(l); !m.empty(); m = next_message(l)) {
      bool hit = false, stall = false;
      Cut when = Cut::kBefore;
      {
        std::lock_guard<std::mutex> hold(mutex_);
        hit = l.started && !text_.empty() && m.find(text_) != std::string::npos;
        when = when_;
        stall = stall_;
      }
      if (hit && stall && when == Cut::kBefore) {
        l.held = m + std::exchange(l.from_client, "");
        return stop(l);
      }
      if (hit && when == Cut::kBefore) return cut(l);
      if (hit) l.holding = true;
      send_all(l.server, m);
    }
  }

  void from_server(Link& l) {
    char buf[65536];
    const ssize_t n = read(l.server, buf, sizeof buf);
    if (n <= 0) return drop(l);
    if (!l.holding) return send_all(l.client, std::string(buf, static_cast<size_t>(n)));
    l.from_server.append(buf, static_cast<size_t>(n));
    for (size_t at = 0; at + 5 <= l.from_server.size();) {
      if (l.from_server[at] == 'Z') {
        bool stall = false;
        {
          std::lock_guard<std::mutex> hold(mutex_);
          stall = stall_;
        }
        return stall ? stop(l) : cut(l);
      }
      at += 1 + be32(l.from_server, at + 1);
    }
  }

  void loop() {
    for (;;) {
      std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listen_, POLLIN, 0}};
      for (Link& l : links_) {
        // A stopped connection's bytes wait in its sockets.
        fds.push_back({l.stalled ? -1 : l.client, POLLIN, 0});
        fds.push_back({l.stalled ? -1 : l.server, POLLIN, 0});
      }
      if (poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents) {
        char why = 0;
        if (read(wake_[0], &why, 1) != 1 || why != 'r') return;
        for (Link& l : links_) go_on(l);
        continue;
      }
      size_t i = 2;
      for (Link& l : links_) {
        const short c = fds[i++].revents, s = fds[i++].revents;
        if (l.client >= 0 && (c & (POLLIN | POLLHUP | POLLERR))) from_client(l);
        if (l.server >= 0 && l.client >= 0 && (s & (POLLIN | POLLHUP | POLLERR))) from_server(l);
        if (l.client < 0 || l.server < 0) drop(l);
      }
      links_.remove_if([](const Link& l) { return l.client < 0; });
      if (fds[1].revents & POLLIN) accept_one();
    }
  }

  std::filesystem::path dir_, server_;
  int listen_ = -1;
  int wake_[2] = {-1, -1};
  std::list<Link> links_;  // the proxy's thread only, until it has ended
  std::mutex mutex_;
  std::string text_;
  Cut when_ = Cut::kBefore;
  bool stall_ = false;  // the next hit stops its connection rather than cutting it
  std::function<void()> at_cut_;
  std::atomic<int> cuts_done_{0}, stalls_done_{0};
  std::thread thread_;
};

}  // namespace records_test
