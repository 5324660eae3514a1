/*
 * Runs libmicrohttpd around an App. Server::start makes an MhdServer, whose listen parses the
 * address and starts the daemon; from then on the library's threads call the static callbacks,
 * with the server passed as cls. notify keeps a Peer for each connection and counts connections
 * per address, access gathers a request's body in a Pending, answer refuses the request or hands
 * it to the App, and completed frees the Pending. Pool threads share the per-address counts under
 * a mutex and may call the App at the same time.
 */
#include "web/server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace web {
namespace {

constexpr char kTooMany[] = "Too many connections from this address.\n";

// What one connection carries between the library's calls: its address.
struct Peer {
  std::string address;
};

// One request as its body comes in.
struct Pending {
  // Never grows past limit, which the App sets by the request's path.
  std::string body;
  size_t limit = 0;
  // Once set it stays set: the rest of the body is read and dropped, and answer sends 413.
  bool too_large = false;
};

// Gives "?" for a null address or another family, so such clients are counted together as one
// address.
std::string address_of(const sockaddr* sa) {
  char buf[INET6_ADDRSTRLEN] = "?";
  if (sa && sa->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, buf, sizeof buf);
  else if (sa && sa->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, buf, sizeof buf);
  return buf;
}

// A header that is absent and one that is empty both come back as "".
std::string header(MHD_Connection* c, const char* name) {
  const char* v = MHD_lookup_connection_value(c, MHD_HEADER_KIND, name);
  return v ? v : "";
}

class MhdServer : public Server {
 public:
  MhdServer(App& app, const ServerOptions& o) : app_(app), o_(o) {}
  // Stopping the daemon ends its threads before the map and mutex they use are destroyed. daemon_
  // is null when listen failed.
  ~MhdServer() override {
    if (daemon_) MHD_stop_daemon(daemon_);
  }
  int port() const override { return port_; }
  bool listen(std::string& why);
  bool plain_listens(unsigned flags, const sockaddr_storage& ss) const;

 private:
  // These three are static because the library takes plain C function pointers.
  static MHD_Result access(void* cls, MHD_Connection* c, const char* url, const char* method,
                           const char* version, const char* data, size_t* size, void** con_cls);
  static void completed(void* cls, MHD_Connection*, void** con_cls, MHD_RequestTerminationCode);
  static void notify(void* cls, MHD_Connection* c, void** socket_context,
                     MHD_ConnectionNotificationCode toe);
  MHD_Result answer(MHD_Connection* c, const char* url, const char* method, Pending& p);
  MHD_Result send(MHD_Connection* c, const Response& r, bool close);
  int connections(const std::string& address, int change);

  // Held by reference, so the App must outlive the server.
  App& app_;
  ServerOptions o_;
  MHD_Daemon* daemon_ = nullptr;
  // The port really bound, which differs from the option when that is 0.
  int port_ = 0;
  std::mutex mutex_;
  std::map<std::string, int> per_address_;
};

// Adds change and returns the new count; a change of 0 just reads it. An address whose count falls
// to 0 is erased, so the map holds only addresses with open connections. now is copied first
// because erase leaves n dangling.
int MhdServer::connections(const std::string& address, int change) {
  std::lock_guard lock(mutex_);
  int& n = per_address_[address];
  n += change;
  const int now = n;
  if (n <= 0) per_address_.erase(address);
  return now;
}

// Called once when a connection opens and once when it closes, so each +1 is matched by a -1. The
// Peer belongs to the connection and lives in its socket context, where answer finds it.
void MhdServer::notify(void* cls, MHD_Connection* c, void** socket_context,
                       MHD_ConnectionNotificationCode toe) {
  auto* self = static_cast<MhdServer*>(cls);
  if (toe == MHD_CONNECTION_NOTIFY_STARTED) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    auto* peer = new Peer{address_of(info ? info->client_addr : nullptr)};
    self->connections(peer->address, 1);
    *socket_context = peer;
  } else if (auto* peer = static_cast<Peer*>(*socket_context)) {
    // Has to come before the delete, as it reads the address from the Peer.
    self->connections(peer->address, -1);
    delete peer;
    *socket_context = nullptr;
  }
}

// Runs when a request ends, also when it is broken off. Setting the pointer back to null matters
// because access takes null as the sign of a new request.
void MhdServer::completed(void*, MHD_Connection*, void** con_cls, MHD_RequestTerminationCode) {
  delete static_cast<Pending*>(*con_cls);
  *con_cls = nullptr;
}

MHD_Result MhdServer::send(MHD_Connection* c, const Response& r, bool close) {
  // The library may still be sending after r is gone, so it must make its own copy of the body.
  MHD_Response* res = MHD_create_response_from_buffer(
      r.body.size(), const_cast<char*>(r.body.data()), MHD_RESPMEM_MUST_COPY);
  if (!res) return MHD_NO;
  MHD_add_response_header(res, "Content-Type", r.content_type.c_str());
  for (const auto& [k, v] : r.headers) MHD_add_response_header(res, k.c_str(), v.c_str());
  if (close) MHD_add_response_header(res, "Connection", "close");
  const MHD_Result ok = MHD_queue_response(c, static_cast<unsigned>(r.status), res);
  // Gives up only our reference; a queued response is kept by the library until it is sent.
  MHD_destroy_response(res);
  return ok;
}

// The library calls this several times for a request: first with *con_cls null, then with each
// piece of the body, and last with *size 0, when the answer is made.
MHD_Result MhdServer::access(void* cls, MHD_Connection* c, const char* url, const char* method,
                             const char*, const char* data, size_t* size, void** con_cls) {
  auto* self = static_cast<MhdServer*>(cls);
  auto* p = static_cast<Pending*>(*con_cls);
  if (!p) {
    // The head is in: the body's size is known before a byte of it is read.
    p = new Pending;
    *con_cls = p;
    p->limit = self->app_.body_limit(url);
    const std::string length = header(c, "Content-Length");
    // A length equal to the limit passes. A chunked body states no length, so the running total
    // below has to catch it.
    if (!length.empty() && std::strtoull(length.c_str(), nullptr, 10) > p->limit)
      p->too_large = true;
    return MHD_YES;
  }
  // With a limit of 1000 and 600 bytes held, a piece of 500 would make 1100 and marks the request
  // too large. Setting *size to 0 tells the library that the piece was consumed, even when it was
  // dropped.
  if (*size > 0) {
    if (!p->too_large && p->body.size() + *size <= p->limit)
      p->body.append(data, *size);
    else
      p->too_large = true;
    *size = 0;
    return MHD_YES;
  }
  return self->answer(c, url, method, *p);
}

MHD_Result MhdServer::answer(MHD_Connection* c, const char* url, const char* method, Pending& p) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  const auto* peer = info ? static_cast<const Peer*>(info->socket_context) : nullptr;
  Request rq;
  rq.method = method;
  rq.path = url;
  rq.peer = peer ? peer->address : "?";
  Response r;
  bool close = false;
  // The count includes this connection, so with a limit of 20 the refusals start when 21 are open,
  // and then they meet requests on all of that address's connections until one closes.
  if (peer && connections(peer->address, 0) > o_.max_per_address) {
    r.status = 429;
    r.content_type = "text/plain; charset=utf-8";
    r.body = kTooMany;
    close = true;
  } else if (p.too_large) {
    r.status = 413;
    r.content_type = "text/plain; charset=utf-8";
    r.body = "The request's body is larger than its form can hold.\n";
    close = true;
  } else {
    rq.host = header(c, "Host");
    rq.origin = header(c, "Origin");
    rq.cookie = header(c, "Cookie");
    rq.content_type = header(c, "Content-Type");
    rq.fetch_site = header(c, "Sec-Fetch-Site");
    // Moved to save a copy; the Pending's body is not used after this.
    rq.body = std::move(p.body);
    r = app_.handle(rq);
  }
  // A line a request: who asked for what and the answer, never a value.
  std::fprintf(stderr, "xelo-web: %s %s %s %s %d\n", rq.peer.c_str(),
               r.clerk.empty() ? "-" : r.clerk.c_str(), method, url, r.status);
  if (!r.note.empty())
    std::fprintf(stderr, "xelo-web: %s %s %s\n", rq.peer.c_str(), r.clerk.c_str(), r.note.c_str());
  return send(c, r, close);
}

// The library tells no cause: where the same address takes a plain
// server, what it refused was the certificate and key.
bool MhdServer::plain_listens(unsigned flags, const sockaddr_storage& ss) const {
  MHD_Daemon* d =
      MHD_start_daemon(flags, static_cast<uint16_t>(o_.port), nullptr, nullptr, &MhdServer::access,
                       nullptr, MHD_OPTION_SOCK_ADDR, &ss, MHD_OPTION_END);
  if (d) MHD_stop_daemon(d);
  return d != nullptr;
}

// Takes numeric addresses only, IPv4 tried first, and looks up no host names. On false, why holds
// the reason.
bool MhdServer::listen(std::string& why) {
  sockaddr_storage ss{};
  socklen_t len = 0;
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_AUTO;
  auto* in4 = reinterpret_cast<sockaddr_in*>(&ss);
  auto* in6 = reinterpret_cast<sockaddr_in6*>(&ss);
  if (inet_pton(AF_INET, o_.address.c_str(), &in4->sin_addr) == 1) {
    in4->sin_family = AF_INET;
    in4->sin_port = htons(static_cast<uint16_t>(o_.port));
    len = sizeof *in4;
  } else if (inet_pton(AF_INET6, o_.address.c_str(), &in6->sin6_addr) == 1) {
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(static_cast<uint16_t>(o_.port));
    len = sizeof *in6;
    flags |= MHD_USE_IPv6;
  } else {
    why = "not a numeric address: " + o_.address;
    return false;
  }
  (void)len;
  const bool tls = !o_.tls_cert.empty();
  if (tls && MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES) {
    why = "this build's libmicrohttpd speaks no TLS";
    return false;
  }
  if (tls) flags |= MHD_USE_TLS;
  // The library's own hard stop stands above ours, which answers 429.
  const unsigned hard = static_cast<unsigned>(o_.max_per_address) * 2 + 2;
  // The options are variadic, so nothing converts their values: each must have the exact type the
  // library reads, such as unsigned for the timeout and size_t for the memory limit. The
  // certificate and key are passed as PEM text, not as file names.
  daemon_ = MHD_start_daemon(
      flags, static_cast<uint16_t>(o_.port), nullptr, nullptr, &MhdServer::access, this,
      MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&ss), MHD_OPTION_THREAD_POOL_SIZE,
      o_.threads, MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(o_.idle_seconds),
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, o_.head_bytes, MHD_OPTION_PER_IP_CONNECTION_LIMIT, hard,
      MHD_OPTION_NOTIFY_COMPLETED, &MhdServer::completed, this, MHD_OPTION_NOTIFY_CONNECTION,
      &MhdServer::notify, this, MHD_OPTION_STRICT_FOR_CLIENT, 1,
      // Past the end when there is no TLS: the library stops at the first END.
      tls ? MHD_OPTION_HTTPS_MEM_CERT : MHD_OPTION_END, o_.tls_cert.c_str(),
      MHD_OPTION_HTTPS_MEM_KEY, o_.tls_key.c_str(), MHD_OPTION_END);
  if (!daemon_) {
    // Saved first, because building the message and the trial start in plain_listens can change
    // errno.
    const int err = errno;
    why = "cannot listen on " + o_.address + ":" + std::to_string(o_.port) + ": " +
          (tls && plain_listens(flags & ~MHD_USE_TLS, ss)
               ? "the TLS library refuses the certificate or its key (not PEM, or not a pair)"
               : std::strerror(err));
    return false;
  }
  // With port 0 the system picks a free port, so the daemon is asked which one it got.
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  port_ = info ? info->port : o_.port;
  return true;
}

}  // namespace

std::unique_ptr<Server> Server::start(App& app, const ServerOptions& o, std::string& why) {
  auto s = std::make_unique<MhdServer>(app, o);
  if (!s->listen(why)) return nullptr;
  return s;
}

}  // namespace web
