// The HTTP server around an App: the one file that knows the HTTP
// library. Connections per address, the size of a request's head and body
// and the idle time of a connection are limited here.
#pragma once

#include <memory>
#include <string>

#include "web/app.h"

namespace web {

struct ServerOptions {
  std::string address = "127.0.0.1";  // numeric IPv4 or IPv6
  int port = 8080;                    // 0: any free port
  int max_per_address = 20;
  int idle_seconds = 10;          // a client silent this long is dropped
  size_t head_bytes = 16 * 1024;  // the request line and headers
  unsigned threads = 4;
  std::string tls_cert, tls_key;  // PEM; HTTPS only when both are given
};

class Server {
 public:
  // Listening and serving in threads of its own; nullptr with why.
  static std::unique_ptr<Server> start(App& app, const ServerOptions& o, std::string& why);
  virtual ~Server() = default;
  virtual int port() const = 0;
};

}  // namespace web
