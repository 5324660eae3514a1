// xelo-web IMAGE...: designed images served as web forms that fill the
// same sheets with the same checks as xelo-entry, for logged-in clerks.
#include <pthread.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/options.h"
#include "core/text.h"
#include "host/file_pieces.h"
#include "host/host_files.h"
#include "host/private_file.h"
#include "records/sheets.h"
#include "terminal/secret.h"
#include "web/app.h"
#include "web/clerks.h"
#include "web/form.h"
#include "web/server.h"

namespace {

// A moment set in this variable, when not empty, is given to every stamp in place of the system's
// time.
constexpr char kClockEnv[] = "XELO_WEB_NOW";
constexpr size_t kMaxClerksFile = 1 << 20;
constexpr size_t kMaxTlsFile = 1 << 20;  // a certificate chain or a key in PEM

// A name in add_clerk chooses the other use of the program: write one clerk's line and end. clerks
// is the same file in both, named by --clerks when serving and by the plain argument when adding.
struct Options {
  bool help = false, version = false;
  std::string listen = "127.0.0.1:8080", clerks, add_clerk;
  std::vector<std::string> hosts, images;
  web::SheetOptions sheet;
  std::optional<std::string> tls_cert, tls_key;
  int max_per_address = 20, idle = 10;
};

// Starts above every character code, so an option with only a long name cannot be taken for the
// letters 'h' and 'V' in the same switch.
enum Code {
  kListen = 256,
  kClerks,
  kHost,
  kSheet,
  kTable,
  kRanges,
  kMax,
  kIdle,
  kAdd,
  kCert,
  kKey
};

// --help and --version give the codes of their short forms, so take has one case for both. The row
// of nulls ends the table for getopt.
constexpr option kLongOptions[] = {
    {"listen", required_argument, nullptr, kListen},
    {"clerks", required_argument, nullptr, kClerks},
    {"host", required_argument, nullptr, kHost},
    {"sheet", required_argument, nullptr, kSheet},
    {"table", required_argument, nullptr, kTable},
    {"ranges", required_argument, nullptr, kRanges},
    {"max-per-address", required_argument, nullptr, kMax},
    {"idle-timeout", required_argument, nullptr, kIdle},
    {"add-clerk", required_argument, nullptr, kAdd},
    {"tls-cert", required_argument, nullptr, kCert},
    {"tls-key", required_argument, nullptr, kKey},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// The false it returns lets a check be written as "condition or refuse", with why set only when
// the condition fails.
bool refuse(std::string& why, std::string words) {
  why = std::move(words);
  return false;
}

// Text that is no number and a number below low get the same words: with low 1, both "x" and "0"
// are refused.
bool count(const std::string& v, const std::string& as, int low, int& out, std::string& why) {
  if (core::parse_int(v, out) && out >= low) return true;
  return refuse(
      why, "invalid value for " + as + ": " + v + " (a number from " + std::to_string(low) + ")");
}

// Takes one option into o, and is called for each as the command line is read. A value is put in
// place before it is checked; that does no harm, as a refusal ends the program. --host gathers its
// names, while of any other option given twice the last value counts.
bool take(Options& o, int code, const std::string& v, const std::string& as, std::string& why) {
  switch (code) {
    case 'h':
      o.help = true;
      return true;
    case 'V':
      o.version = true;
      return true;
    case kListen:
      o.listen = v;
      return true;
    case kClerks:
      o.clerks = v;
      return true;
    case kHost:
      o.hosts.push_back(v);
      return true;
    case kSheet:
      o.sheet.sheet = v;
      return !v.empty() || refuse(why, as + " needs a file name or a connection string");
    case kTable:
      o.sheet.table = v;
      return !v.empty() || refuse(why, as + " needs a table name");
    case kRanges:
      o.sheet.ranges = v;
      return !v.empty() || refuse(why, as + " needs a file name");
    case kMax:
      return count(v, as, 1, o.max_per_address, why);
    case kIdle:
      return count(v, as, 1, o.idle, why);
    case kAdd:
      o.add_clerk = v;
      return web::valid_clerk_name(v) ||
             refuse(why, "not a clerk's name: " + v + " (letters, digits, '.', '_', '-')");
    case kCert:
      o.tls_cert = v;
      return !v.empty() || refuse(why, as + " needs a file name");
    case kKey:
      o.tls_key = v;
      return !v.empty() || refuse(why, as + " needs a file name");
  }
  return refuse(why, "unknown option " + as);
}

// The options are read first, then the rules between them are checked, since these cannot depend
// on the order on the command line.
bool parse(const std::vector<std::string>& args, Options& o, std::string& why) {
  std::vector<std::string> rest;
  const auto take_one = [&o](int code, const std::string& v, const std::string& as,
                             std::string& w) { return take(o, code, v, as, w); };
  if (!core::read_options(args, ":hV", kLongOptions, take_one, rest, why)) return false;
  // Before the checks below, so that --help and --version work without an image or a clerks file.
  if (o.help || o.version) return true;
  // Adding a clerk needs neither images nor a sheet, so the rules for serving are not applied.
  if (!o.add_clerk.empty()) {
    if (rest.size() != 1) return refuse(why, "--add-clerk NAME takes the clerks file");
    o.clerks = rest[0];
    return true;
  }
  o.images = rest;
  if (o.images.empty()) return refuse(why, "no image named");
  if (o.clerks.empty()) return refuse(why, "--clerks FILE is needed: the clerks who may log in");
  // Both or neither; read_tls relies on this when it reads the key without asking whether one was
  // named.
  if (o.tls_cert.has_value() != o.tls_key.has_value())
    return refuse(why, "--tls-cert and --tls-key go together: the certificate and its key");
  const bool database = o.sheet.sheet && records::is_connection_string(*o.sheet.sheet);
  if (o.sheet.table && !database)
    return refuse(why, "--table names a table of a database: --sheet must be a connection string");
  // Without --sheet several images are fine, as open_form gives each a CSV file of its own name.
  // One database may also be shared, since the table then follows the form's name.
  if (o.images.size() > 1 && o.sheet.sheet && !database)
    return refuse(why, "several images cannot share one CSV --sheet: each has its own NAME.CSV");
  if (o.images.size() > 1 && o.sheet.table)
    return refuse(why, "several images cannot share one --table: each has its own NAME");
  return true;
}

std::string usage() {
  return "usage: xelo-web --clerks FILE [--listen ADDR:PORT] [--host NAME]...\n"
         "                [--sheet FILE | --sheet CONNINFO [--table NAME]] [--ranges FILE]\n"
         "                [--tls-cert FILE --tls-key FILE]\n"
         "                [--max-per-address N] [--idle-timeout SECONDS] IMAGE...\n"
         "       xelo-web --add-clerk NAME FILE\n"
         "       xelo-web --help | --version\n"
         "Serves each designed image IMAGE (NAME.IMG) as a form at /f/NAME, filling\n"
         "its worksheet with the checks xelo-entry makes, for the clerks of FILE.\n"
         "  --listen ADDR:PORT  where to listen (default 127.0.0.1:8080)\n"
         "  --host NAME         a name the Host header may give besides ADDR:PORT\n"
         "  --clerks FILE       lines name:hash[:rights], mode 0600; read again on SIGHUP\n"
         "  --sheet, --table, --ranges  as for xelo-entry(1)\n"
         "  --tls-cert FILE     serve HTTPS with this PEM certificate (chain)\n"
         "  --tls-key FILE      and its PEM private key, mode 0600 or stricter\n"
         "  --max-per-address N connections from one address (default 20)\n"
         "  --idle-timeout S    a client silent S seconds is dropped (default 10)\n"
         "  --add-clerk NAME FILE  asks for NAME's password and writes its line\n"
         "See xelo-web(1).\n";
}

// The last colon separates the port, so "[::1]:8080" gives the address "::1" without its brackets
// and the port 8080. Port 0 is allowed and leaves the choice to the system; an empty address, as
// in ":8080", is refused.
bool split_listen(const std::string& s, std::string& addr, int& port) {
  const size_t colon = s.rfind(':');
  if (colon == std::string::npos) return false;
  addr = s.substr(0, colon);
  if (addr.size() > 2 && addr.front() == '[' && addr.back() == ']')
    addr = addr.substr(1, addr.size() - 2);
  return core::parse_int(s.substr(colon + 1), port) && port >= 0 && port <= 65535 && !addr.empty();
}

// out is assigned only after the whole file has been read and parsed, so on a failure the caller's
// list is as it was.
bool read_clerks(const std::string& file, web::ClerkList& out, std::string& why) {
  std::string text;
  if (std::string err = host::read_private_file(file, text, kMaxClerksFile); !err.empty())
    return refuse(why, file + ": " + err);
  std::vector<web::Clerk> clerks;
  if (!web::parse_clerks(text, clerks, why)) return refuse(why, file + ": " + why);
  out = web::ClerkList(std::move(clerks));
  return true;
}

// The file is read and parsed before the password is asked for, so a clerk's line is not added to
// a file that could not be read back, and nobody types a password for nothing. Nothing is written
// until the hash is made.
int add_clerk(const Options& o) {
  std::string text;
  // A file that does not exist yet is no error: text stays empty and the file is begun with this
  // clerk.
  if (host::host_file_exists(o.clerks)) {
    if (std::string err = host::read_private_file(o.clerks, text, kMaxClerksFile); !err.empty()) {
      std::fprintf(stderr, "xelo-web: %s: %s\n", o.clerks.c_str(), err.c_str());
      return 1;
    }
    std::vector<web::Clerk> old;
    std::string why;
    if (!web::parse_clerks(text, old, why)) {
      std::fprintf(stderr, "xelo-web: %s: %s\n", o.clerks.c_str(), why.c_str());
      return 1;
    }
  }
  const auto password = terminal::read_secret("Password for " + o.add_clerk + ": ");
  if (!password || password->empty()) {
    std::fprintf(stderr, "xelo-web: no password given\n");
    return 1;
  }
  // Asked twice only at a terminal, where typing is not seen; a password from a pipe is read once.
  if (terminal::input_is_terminal()) {
    const auto again = terminal::read_secret("The same again: ");
    if (!again || *again != *password) {
      std::fprintf(stderr, "xelo-web: the passwords differ; nothing written\n");
      return 1;
    }
  }
  const auto hash = web::hash_password(*password);
  if (!hash) {
    std::fprintf(stderr, "xelo-web: crypt made no hash\n");
    return 1;
  }
  web::Clerk c{o.add_clerk, *hash, web::kDefaultRights};
  std::vector<web::Clerk> old;
  std::string why;
  // The result needs no check: text has been parsed without a refusal above, or it is empty.
  web::parse_clerks(text, old, why);
  // A clerk already in the file gets a new password but keeps the rights; only a new name starts
  // with the default ones.
  for (const web::Clerk& k : old)
    if (k.name == c.name) c.rights = k.rights;
  const std::string out = web::with_clerk(text, c);
  // Mode 0600, since the file holds the hashes.
  if (!host::write_new_file(o.clerks, out.data(), out.size(), 0600)) {
    std::fprintf(stderr, "xelo-web: %s: %s\n", o.clerks.c_str(), std::strerror(errno));
    return 1;
  }
  const std::filesystem::path p(o.clerks);
  host::flush_dir(p.has_parent_path() ? p.parent_path() : std::filesystem::path("."));
  return 0;
}

// Gives an empty function, with why set, when the variable holds no valid moment; the caller must
// test for that before it calls the clock.
std::function<records::Moment()> stamp_clock(std::string& why) {
  const char* fixed = std::getenv(kClockEnv);
  if (fixed && *fixed) {
    const auto m = records::parse_moment(fixed);
    if (!m) {
      why = std::string(kClockEnv) + " is not YYYY-MM-DDTHH:MM:SS: " + fixed;
      return nullptr;
    }
    // The moment is copied into the function, as m ends with this block.
    return [m = *m] { return m; };
  }
  return [] {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills a tm of the call's own, where localtime would share one between threads.
    localtime_r(&t, &tm);
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return records::Moment{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                           tm.tm_hour,        tm.tm_min,     tm.tm_sec};
  };
}

int fail(const std::string& why) {
  std::fprintf(stderr, "xelo-web: %s\n", why.c_str());
  return 1;
}

// The certificate may be read by anyone; its key only when private.
bool read_tls(const Options& o, web::ServerOptions& so, std::string& why) {
  // Without a certificate there is nothing to read, and the server gets two empty strings.
  if (!o.tls_cert) return true;
  if (std::string err = host::read_host_file(*o.tls_cert, so.tls_cert, kMaxTlsFile); !err.empty())
    return refuse(why, *o.tls_cert + ": " + err);
  if (std::string err = host::read_private_file(*o.tls_key, so.tls_key, kMaxTlsFile); !err.empty())
    return refuse(why, *o.tls_key + ": " + err);
  return true;
}

// Options, key, clerks and images are all read before the server starts, so a mistake in any of
// them ends the program before a port is opened. After that this thread only waits for signals.
int serve(const Options& o) {
  std::string why;
  web::ServerOptions so;
  if (!split_listen(o.listen, so.address, so.port))
    return fail("--listen takes ADDR:PORT: " + o.listen);
  so.max_per_address = o.max_per_address;
  so.idle_seconds = o.idle;
  if (!read_tls(o, so, why)) return fail(why);
  web::ClerkList clerks;
  if (!read_clerks(o.clerks, clerks, why)) return fail(why);
  web::AppOptions ao;
  ao.tls = o.tls_cert.has_value();
  ao.now = stamp_clock(why);
  if (!ao.now) return fail(why);
  // As xelo-entry reads them: two-digit years around this year.
  const records::TwoDigitYears years = records::window_around(ao.now().year);
  std::vector<std::unique_ptr<web::WebForm>> forms;
  for (const std::string& image : o.images) {
    auto f = web::open_form(image, o.sheet, years, why);
    if (!f) return fail(why);
    // The name alone is the address of a form, so a/ORDER.IMG and b/ORDER.IMG would both be
    // /f/ORDER.
    for (const auto& other : forms)
      if (other->name == f->name) return fail(image + ": a second image named " + f->name);
    forms.push_back(std::move(f));
  }
  // The signals are waited for below, never handled in the server's threads.
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGHUP, SIGINT, SIGTERM}) sigaddset(&set, s);
  // Must come before the server starts: a new thread takes over the mask of the one that makes it.
  // A thread made earlier could receive SIGHUP unblocked, and its default action ends the whole
  // process.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  ao.hosts = o.hosts;
  // ao is copied, not moved, as its tls is read again below; the forms and the clerks are handed
  // over for good.
  web::App app(ao, std::move(forms), std::move(clerks));
  // Declared after app, so that at the return the server is destroyed first, while app still
  // exists.
  auto server = web::Server::start(app, so, why);
  if (!server) return fail(why);
  // The port is known once the server listens (any free one for port 0).
  const std::string shown =
      so.address.find(':') != std::string::npos ? "[" + so.address + "]" : so.address;
  app.add_host(shown + ":" + std::to_string(server->port()));
  // Browsers leave the default port out of the Host header, so on 443 with TLS, or 80 without, the
  // bare address must be accepted as well.
  if (server->port() == (ao.tls ? 443 : 80)) app.add_host(shown);
  std::fprintf(stderr, "xelo-web: serving on %s://%s:%d/\n", ao.tls ? "https" : "http",
               shown.c_str(), server->port());
  for (;;) {
    int sig = 0;
    // sigwait returns an error number when it fails; sig then says nothing, so the wait starts
    // again.
    if (sigwait(&set, &sig) != 0) continue;
    // Of the three signals in set only SIGHUP goes on to the reading; SIGINT and SIGTERM end the
    // loop and the program with code 0.
    if (sig != SIGHUP) break;
    web::ClerkList fresh;
    // The new list is built apart and handed over only when the whole file was accepted, so a
    // mistake made while editing it does not lock the clerks out.
    if (read_clerks(o.clerks, fresh, why)) {
      app.set_clerks(std::move(fresh));
      std::fprintf(stderr, "xelo-web: clerks read again from %s\n", o.clerks.c_str());
    } else {
      std::fprintf(stderr, "xelo-web: %s; the clerks stay as they were\n", why.c_str());
    }
  }
  std::fprintf(stderr, "xelo-web: stopped\n");
  return 0;
}

}  // namespace

// Ends with 2 for a command line that was refused and with 1 for a failure after that. An
// exception that reaches here is reported in one line, also with 1.
int main(int argc, char** argv) try {
  Options o;
  std::string why;
  if (!parse(std::vector<std::string>(argv + 1, argv + argc), o, why)) {
    std::fprintf(stderr, "xelo-web: %s\nTry 'xelo-web --help'.\n", why.c_str());
    return 2;
  }
  if (o.help) return std::fputs(usage().c_str(), stdout), 0;
  if (o.version) return std::printf("xelo-web (XELO1 for Linux) %s\n", XELO_VERSION), 0;
  // Tested before serving, as parse leaves the images empty in this case.
  if (!o.add_clerk.empty()) return add_clerk(o);
  return serve(o);
} catch (const std::exception& e) {
  std::fprintf(stderr, "xelo-web: %s\n", e.what());
  return 1;
}
