// What xelo-web parses of a request over any bytes: the first line as the
// Cookie header, the rest as a form body, parsed alone and then posted with
// a session's token to a two-page form over a sheet in memory.
#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>

#include "web/app.h"
#include "web/http_text.h"
#include "web/tests/web_fixture.h"

namespace {

struct Served {
  std::unique_ptr<web::App> app;
  std::string cookie, token;
  Served() {
    web::AppOptions o;
    o.hosts = {"h"};
    o.now = [] { return records::Moment{2024, 1, 2, 3, 4, 5}; };
    std::vector<std::unique_ptr<web::WebForm>> forms;
    forms.push_back(web::testing::order_form());
    app = std::make_unique<web::App>(
        o, std::move(forms),
        web::ClerkList({web::Clerk{"a", *web::hash_password("p"), web::kDefaultRights}}));
    web::Request r = post("/login", "name=a&password=p");
    const web::Response res = app->handle(r);
    for (const auto& [k, v] : res.headers)
      if (k == "Set-Cookie") cookie = v.substr(0, v.find(';'));
    r = post("/", "");
    r.method = "GET";
    std::smatch m;
    const std::string page = app->handle(r).body;
    if (std::regex_search(page, m, std::regex("name=\"t\" value=\"([0-9a-f]+)\""))) token = m[1];
  }
  web::Request post(const std::string& path, std::string body) const {
    web::Request r;
    r.method = "POST";
    r.path = path;
    r.host = "h";
    r.cookie = cookie;
    r.content_type = "application/x-www-form-urlencoded";
    r.body = std::move(body);
    r.peer = "p";
    return r;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Served s;
  const std::string in(reinterpret_cast<const char*>(data), size);
  const size_t nl = in.find('\n');
  const std::string cookie = in.substr(0, nl),
                    body = nl == std::string::npos ? "" : in.substr(nl + 1);
  web::parse_cookies(cookie);
  if (const auto f = web::parse_form(body))
    for (const auto& [k, v] : *f) web::to_cp437(v);
  web::percent_decode(body, false);
  web::Request r = s.post("/f/ORDER", "t=" + s.token + "&" + body);
  s.app->handle(r);
  r.path = "/f/ORDER/check";
  s.app->handle(r);
  r.cookie = cookie;
  s.app->handle(r);
  return 0;
}
