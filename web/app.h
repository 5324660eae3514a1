// What the server answers, apart from the HTTP library: a request as the
// library hands it over, the answer with its status and headers, the
// clerks, the sessions and the forms. server.cpp only carries these.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/handover.h"
#include "records/values.h"
#include "web/clerks.h"
#include "web/form.h"
#include "web/sessions.h"

namespace web {

struct Request {
  std::string method, path;  // the path without its query
  std::string host, origin, cookie, content_type, fetch_site;
  std::string body;
  std::string peer;  // the client's address
};

struct Response {
  int status = 200;
  std::string content_type = "text/html; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  bool no_store = true;  // pages with values are never kept by a cache
  std::string clerk;     // for the log: who asked, "-" before a login
  std::string note;      // for the log: what was stored
};

struct AppOptions {
  std::vector<std::string> hosts;  // what the Host header may name
  bool tls = false;
  core::Colours colours;
  // The stamps' clock.
  std::function<records::Moment()> now;
  std::function<Clock::time_point()> clock = [] { return Clock::now(); };
};

class App {
 public:
  App(AppOptions o, std::vector<std::unique_ptr<WebForm>> forms, ClerkList clerks);

  Response handle(const Request& r);
  // The most a body to path may hold: what its fields can hold, and a
  // margin.
  size_t body_limit(std::string_view path) const;
  // The clerks read again: the sessions of clerks gone or changed end.
  void set_clerks(ClerkList clerks);
  // A name the Host header may give.
  void add_host(std::string host);

  static constexpr char kCookie[] = "xelo_session";

 private:
  Response login(const Request& r);
  Response form_get(const Request& r, WebForm& f, const WebSession& s);
  Response form_post(const Request& r, WebForm& f, const WebSession& s, bool check);
  Response routed(const Request& r, const WebSession& s, const std::string& id);
  WebForm* form_named(std::string_view name) const;
  std::shared_ptr<const ClerkList> clerks() const;
  bool host_ok(const Request& r) const;
  bool origin_ok(const Request& r) const;

  AppOptions o_;
  std::vector<std::unique_ptr<WebForm>> forms_;
  mutable std::mutex clerks_mutex_;
  std::shared_ptr<const ClerkList> clerks_;
  Sessions sessions_;
  LoginLimit limit_;
};

}  // namespace web
