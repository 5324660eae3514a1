/*
 * Turns one HTTP request into one response for a set of record-entry forms used by logged-in
 * clerks. handle checks the host and method first, serves the shared assets and the login page
 * without a session, and passes the rest to routed once the cookie yields a session; the security
 * headers go on at the end, refusals included. A POST reaches a form only after its origin,
 * encoding and session token have passed. Form drafts are rebuilt from each post, while the clerk
 * list, the host list, the sessions and the login limiter are shared between requests.
 */
#include "web/app.h"

#include <algorithm>

#include "core/text.h"
#include "web/http_text.h"
#include "web/page.h"

namespace web {
namespace {

constexpr size_t kLoginBody = 16 * 1024;
constexpr size_t kSmallBody = 1024;
// Room in a form post beside the typed values, for fields such as the token "t", the step "do" and
// the page "p".
constexpr size_t kBodyMargin = 512;
// A character of a field at most: three bytes of UTF-8, each escaped.
constexpr size_t kBytesPerChar = 9;

// Scripts and styles load from this server alone and inline ones are blocked, so pages must link
// their CSS and JavaScript by path.
constexpr char kPolicy[] =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'";

Response page(int status, std::string body) {
  Response r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

Response refused(int status, const std::string& title, const std::string& words) {
  return page(status, notice_html(title, words));
}

// 303 makes the browser fetch the target with GET, so a login or logout post is not sent again.
Response redirect(const std::string& to) {
  Response r = page(303, "");
  r.headers.emplace_back("Location", to);
  return r;
}

// Clearing no_store makes handle send "no-cache": the browser may keep a copy but must revalidate
// it before use.
Response asset(std::string body, const char* type) {
  Response r = page(200, std::move(body));
  r.content_type = type;
  r.no_store = false;
  return r;
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Parameters may follow a semicolon: "application/x-www-form-urlencoded; charset=utf-8" passes,
// while the same type with more letters on its end does not.
bool form_encoded(const std::string& type) {
  const std::string t = lower(type);
  const std::string want = "application/x-www-form-urlencoded";
  return t.compare(0, want.size(), want) == 0 && (t.size() == want.size() || t[want.size()] == ';');
}

std::optional<Step> step_of(const std::string* s) {
  if (!s) return Step::kNext;  // Enter in a field without a button's name
  if (*s == "next") return Step::kNext;
  if (*s == "previous") return Step::kPrevious;
  if (*s == "check") return Step::kCheck;
  if (*s == "store") return Step::kStore;
  return std::nullopt;
}

// The values of the post by field index; the name of the first field whose
// text code page 437 cannot hold, or "".
std::string draft_values(const WebForm& f, const FormFields& post, Draft& d) {
  std::string bad;
  for (size_t i = 0; i < f.fields.size(); ++i) {
    if (!f.fields[i].typed()) continue;
    const std::string* v = form_value(post, "v" + std::to_string(i));
    // A field the post leaves out keeps its value from the empty draft and is no error.
    if (!v) continue;
    if (auto cp = to_cp437(*v)) {
      d.values[i] = std::move(*cp);
    } else {
      d.errors[i] = f.fields[i].name + ": a character here is none the sheet can hold";
      // Later fields are still converted and get their own errors; only the first message is
      // returned, for the head of the page.
      if (bad.empty()) bad = d.errors[i];
    }
  }
  return bad;
}

}  // namespace

App::App(AppOptions o, std::vector<std::unique_ptr<WebForm>> forms, ClerkList clerks)
    : o_(std::move(o)),
      forms_(std::move(forms)),
      clerks_(std::make_shared<const ClerkList>(std::move(clerks))) {
  for (std::string& h : o_.hosts) h = lower(h);
}

// The caller gets a shared snapshot: Clerk pointers into it stay valid while it is held, even if
// set_clerks swaps the list meanwhile.
std::shared_ptr<const ClerkList> App::clerks() const {
  std::lock_guard lock(clerks_mutex_);
  return clerks_;
}

void App::set_clerks(ClerkList clerks) {
  auto list = std::make_shared<const ClerkList>(std::move(clerks));
  {
    std::lock_guard lock(clerks_mutex_);
    clerks_ = list;
  }
  // Runs after the lock is released, on the new list: a name no longer in it answers nullopt, any
  // other its present rights.
  sessions_.keep_only([&list](const std::string& name) -> std::optional<unsigned> {
    const Clerk* c = list->find(name);
    if (!c) return std::nullopt;
    return c->rights;
  });
}

WebForm* App::form_named(std::string_view name) const {
  for (const auto& f : forms_)
    if (f->name == name) return f.get();
  return nullptr;
}

// The limit depends on the form's fields, so a form post is measured by its own form. A form with
// one field of length 20 allows 512 + 8 + 1 + 20 * 9 = 701 bytes; "/f/name/check" gets the same
// limit as "/f/name".
size_t App::body_limit(std::string_view path) const {
  if (path == "/login") return kLoginBody;
  if (path.substr(0, 3) != "/f/") return kSmallBody;
  std::string_view name = path.substr(3);
  if (name.size() > 6 && name.substr(name.size() - 6) == "/check") name.remove_suffix(6);
  const WebForm* f = form_named(name);
  if (!f) return kSmallBody;
  size_t n = kBodyMargin;
  for (size_t i = 0; i < f->fields.size(); ++i)
    n += 8 + std::to_string(i).size() + static_cast<size_t>(f->fields[i].len) * kBytesPerChar;
  return n;
}

// The host list shares clerks_mutex_ with the clerk list; names are stored in lower case because
// host_ok compares them so.
void App::add_host(std::string host) {
  std::lock_guard lock(clerks_mutex_);
  o_.hosts.push_back(lower(std::move(host)));
}

bool App::host_ok(const Request& r) const {
  const std::string h = lower(r.host);
  std::lock_guard lock(clerks_mutex_);
  return std::find(o_.hosts.begin(), o_.hosts.end(), h) != o_.hosts.end();
}

// A browser names the page's origin on a post; it must be this server.
bool App::origin_ok(const Request& r) const {
  // Either scheme: behind a reverse proxy that speaks TLS the browser's
  // origin is https while this server speaks plain HTTP.
  const std::string o = lower(r.origin), h = lower(r.host);
  if (!o.empty()) return o == "https://" + h || (!o_.tls && o == "http://" + h);
  // Without an Origin the fetch site decides; if that is missing too the post passes here, and
  // "cross-site" or "same-site" is refused.
  return r.fetch_site.empty() || r.fetch_site == "same-origin" || r.fetch_site == "none";
}

Response App::login(const Request& r) {
  if (r.method != "POST") return page(200, login_html(""));
  if (!origin_ok(r)) return refused(403, "Refused", "The post comes from another site.");
  if (!form_encoded(r.content_type))
    return refused(415, "Refused", "A form post is application/x-www-form-urlencoded.");
  const auto post = parse_form(r.body);
  if (!post) return refused(400, "Bad request", "The form's encoding is malformed.");
  const std::string* name = form_value(*post, "name");
  const std::string* password = form_value(*post, "password");
  const Clock::time_point now = o_.clock();
  // Asked before the password is looked at, so a limited address gets 429 even with the right one.
  if (!limit_.may_try(r.peer, now))
    return page(429, login_html("Too many failed logins from this address: wait a minute."));
  // Held to the end of the function, since c points into this list.
  const auto list = clerks();
  const Clerk* c = list->login(name ? *name : "", password ? *password : "");
  if (!c) {
    limit_.failed(r.peer, now);
    Response res = page(403, login_html("The name or the password is not known."));
    // The posted name is passed on only if it has the form of a clerk's name; other input becomes
    // "-".
    res.clerk = name && valid_clerk_name(*name) ? *name : "-";
    return res;
  }
  limit_.succeeded(r.peer);
  const std::string id = sessions_.open(c->name, c->rights, now);
  Response res = redirect("/");
  res.clerk = c->name;
  // No lifetime is given, so the browser treats it as a session cookie. Secure is added only under
  // TLS, as browsers generally refuse such a cookie over plain HTTP.
  res.headers.emplace_back("Set-Cookie", std::string(kCookie) + "=" + id +
                                             "; Path=/; HttpOnly; SameSite=Strict" +
                                             (o_.tls ? "; Secure" : ""));
  return res;
}

Response App::handle(const Request& r) {
  Response res;
  const bool head = r.method == "HEAD";
  if (!host_ok(r)) {
    res = refused(400, "Bad request", "The Host header names no address this server serves.");
  } else if (r.method != "GET" && r.method != "POST" && !head) {
    res = refused(405, "Not allowed", "The method is none this server takes.");
    res.headers.emplace_back("Allow", "GET, HEAD, POST");
  } else if (r.path == "/s/site.css" && r.method != "POST") {
    res = asset(site_css(), "text/css; charset=utf-8");
  } else if (r.path == "/s/form.js" && r.method != "POST") {
    res = asset(form_js(), "text/javascript; charset=utf-8");
  } else if (r.path == "/login") {
    res = login(r);
  } else {
    std::optional<FormFields> cookies = parse_cookies(r.cookie);
    const std::string* id = cookies ? form_value(*cookies, kCookie) : nullptr;
    std::optional<WebSession> s;
    // A session can exist only if id was found, which is why *id may be dereferenced in the call
    // to routed.
    if (id) s = sessions_.use(*id, o_.clock());
    if (!cookies)
      res = refused(400, "Bad request", "The Cookie header is malformed.");
    else if (!s)
      res = redirect("/login");
    else
      res = routed(r, *s, *id);
    if (s && res.clerk.empty()) res.clerk = s->clerk;
  }
  if (res.clerk.empty()) res.clerk = "-";
  res.headers.emplace_back("Content-Security-Policy", kPolicy);
  res.headers.emplace_back("X-Content-Type-Options", "nosniff");
  // "no-referrer" would make a browser send "Origin: null" with its own posts.
  res.headers.emplace_back("Referrer-Policy", "same-origin");
  res.headers.emplace_back("X-Frame-Options", "DENY");
  res.headers.emplace_back("Cache-Control", res.no_store ? "no-store" : "no-cache");
  // HEAD takes the same path as GET, so status and headers agree, and loses its body only here.
  if (head) res.body.clear();
  return res;
}

Response App::routed(const Request& r, const WebSession& s, const std::string& id) {
  // Set only for a POST that passed every check below, so the routes test it in place of the
  // method.
  std::optional<FormFields> post;
  if (r.method == "POST") {
    if (!origin_ok(r)) return refused(403, "Refused", "The post comes from another site.");
    if (!form_encoded(r.content_type))
      return refused(415, "Refused", "A form post is application/x-www-form-urlencoded.");
    post = parse_form(r.body);
    if (!post) return refused(400, "Bad request", "The form's encoding is malformed.");
    const std::string* t = form_value(*post, "t");
    if (!t || !same_secret(*t, s.token))
      return refused(403, "Refused", "The post carries no valid token of this session.");
  }
  if (r.path == "/" && !post) {
    std::vector<std::string> names;
    for (const auto& f : forms_) names.push_back(f->name);
    return page(200, index_html(names, s.clerk, s.token));
  }
  // Logging out needs a post with the token; a plain link to this path ends in 404.
  if (r.path == "/logout" && post) {
    sessions_.close(id);
    Response res = redirect("/login");
    // Max-Age=0 deletes the cookie; name and path must match those set at login, or the browser
    // would keep the old one.
    res.headers.emplace_back("Set-Cookie", std::string(kCookie) +
                                               "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict" +
                                               (o_.tls ? "; Secure" : ""));
    return res;
  }
  if (r.path.compare(0, 3, "/f/") == 0) {
    std::string_view rest = std::string_view(r.path).substr(3);
    const size_t slash = rest.find('/');
    // "/f/items/check" gives the form "items" and sub "/check"; "/f/items" gives an empty sub.
    // "/f/items/" leaves "/", which matches no route and ends in 404.
    const std::string_view sub = slash == std::string_view::npos ? "" : rest.substr(slash);
    WebForm* f = form_named(rest.substr(0, slash));
    if (f && !(s.rights & kAdd)) return refused(403, "Refused", "This clerk may not add records.");
    if (f && sub.empty()) return post ? form_post(r, *f, s, false) : form_get(r, *f, s);
    if (f && sub == "/check" && post) return form_post(r, *f, s, true);
    if (f && sub == "/style.css" && !post)
      return asset(form_css(*f, o_.colours), "text/css; charset=utf-8");
  }
  return refused(404, "Not found", "There is no such page here.");
}

Response App::form_get(const Request&, WebForm& f, const WebSession& s) {
  const Draft d = empty_draft(f);
  return page(200, form_html(FormPage{f, d, s.token, s.clerk, record_line(f)}));
}

Response App::form_post(const Request& r, WebForm& f, const WebSession& s, bool check) {
  // Dereferenced unchecked because routed has already parsed the same body successfully; call this
  // only after that.
  const FormFields post = *parse_form(r.body);
  Draft d = empty_draft(f);
  const std::string bad = draft_values(f, post, d);
  if (check) {
    const std::string* is = form_value(post, "i");
    int n = -1;
    // The index comes from the client: with 3 fields only 0 to 2 pass, and then only for a typed
    // field. This must precede the indexing below.
    if (!is || !core::parse_int(*is, n) || n < 0 || n >= static_cast<int>(f.fields.size()) ||
        !f.fields[static_cast<size_t>(n)].typed())
      return refused(400, "Bad request", "No field to check.");
    const auto i = static_cast<size_t>(n);
    // A conversion error takes precedence over the field's own check. Errors in other fields do
    // not stop this answer, and no step is taken.
    std::string message = d.errors[i].empty() ? check_one(f, i, d.values) : d.errors[i];
    Response res = page(200, "{\"value\":" + json_string(utf8_of(d.values[i])) +
                                 ",\"message\":" + json_string(utf8_of(message)) + "}");
    res.content_type = "application/json";
    return res;
  }
  const auto step = step_of(form_value(post, "do"));
  if (!step) return refused(400, "Bad request", "No such step of a form.");
  int page_no = 1;
  if (const std::string* p = form_value(post, "p"); p && !core::parse_int(*p, page_no)) page_no = 1;
  // A missing, unreadable or out-of-range page becomes 1: of 3 pages, 3 stays 3, while 0 and 4
  // become 1.
  d.page = page_no >= 1 && page_no <= f.pages() ? page_no : 1;
  // One value that could not be converted holds back every step, storing included; the page is
  // shown again with that message.
  if (bad.empty()) {
    take_step(f, d, *step, o_.now());
  } else {
    d.message = bad;
    d.message_error = true;
  }
  Response res = page(200, form_html(FormPage{f, d, s.token, s.clerk, record_line(f)}));
  if (d.stored_row > 0)
    res.note = "stored row " + std::to_string(d.stored_row) + " of " + f.sheet->name() + " (form " +
               f.name + ")";
  return res;
}

}  // namespace web
