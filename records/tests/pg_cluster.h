// A private PostgreSQL cluster in a temporary directory, for the tests and
// the benchmark: made by initdb, reached only through a Unix socket in that
// directory (no TCP port), stopped and removed at the end, so nothing of the
// machine's own servers is touched. As root the server runs as `postgres`.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace records_test {

namespace fs = std::filesystem;

// Debian keeps initdb and pg_ctl under /usr/lib/postgresql/VERSION/bin,
// not on the PATH; the newest version there wins, then the PATH.
inline fs::path pg_bin_dir() {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec))
    if (fs::exists(e.path() / "bin" / "initdb") && fs::exists(e.path() / "bin" / "pg_ctl"))
      found.push_back(e.path() / "bin");
  std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
    return std::atoi(a.parent_path().filename().c_str()) <
           std::atoi(b.parent_path().filename().c_str());
  });
  if (!found.empty()) return found.back();
  const char* path = getenv("PATH");
  std::string p = path ? path : "";
  for (size_t b = 0; b <= p.size();) {
    size_t e = p.find(':', b);
    if (e == std::string::npos) e = p.size();
    const fs::path dir = p.substr(b, e - b);
    if (!dir.empty() && fs::exists(dir / "initdb") && fs::exists(dir / "pg_ctl")) return dir;
    b = e + 1;
  }
  return {};
}

struct ClusterOptions {
  bool durable = false;  // fsync on: for figures; the tests need no crash safety
  int max_connections = 40;
};

class PgCluster {
 public:
  explicit PgCluster(ClusterOptions o = {}) : options_(o) { why_ = make(); }
  ~PgCluster() {
    if (running_) stop("fast");
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
    if (reaper_ > 0) {
      close(reaper_pipe_);
      waitpid(reaper_, nullptr, 0);
    }
  }
  PgCluster(const PgCluster&) = delete;
  PgCluster& operator=(const PgCluster&) = delete;

  // "" when the cluster runs; otherwise why there is none.
  const std::string& why() const { return why_; }
  bool running() const { return running_; }
  const fs::path& dir() const { return dir_; }
  // key=value text reaching database `db` as `user` through the socket.
  std::string conninfo(const std::string& user = "xelo", const std::string& db = "xelo") const {
    return "host=" + dir_.string() + " dbname=" + db + " user=" + user;
  }

  // mode: fast, immediate.
  bool stop(const std::string& mode) {
    running_ = !(run_as_owner({"pg_ctl", "-D", data(), "-m", mode, "-w", "stop"}) == 0);
    return !running_;
  }
  bool start() {
    running_ = run_as_owner({"pg_ctl", "-D", data(), "-l", (dir_ / "server.log").string(), "-w",
                             "-t", "60", "start"}) == 0;
    return running_;
  }

  // Runs statements (one transaction) as the cluster's superuser; "" or
  // the server's words.
  std::string sql(const std::string& statements, const std::string& db = "xelo") const {
    PGconn* c = PQconnectdb(conninfo("xelo", db).c_str());
    std::string why = PQstatus(c) == CONNECTION_OK ? "" : PQerrorMessage(c);
    if (why.empty()) {
      PQsetNoticeProcessor(
          c, [](void*, const char*) {}, nullptr);
      PGresult* r = PQexec(c, statements.c_str());
      const ExecStatusType s = PQresultStatus(r);
      if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) why = PQresultErrorMessage(r);
      PQclear(r);
    }
    PQfinish(c);
    return why;
  }
  // The first column of the first row of a query, "" when none.
  std::string query(const std::string& q, const std::string& db = "xelo") const {
    PGconn* c = PQconnectdb(conninfo("xelo", db).c_str());
    PGresult* r = PQexec(c, q.c_str());
    std::string out =
        PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0 && !PQgetisnull(r, 0, 0)
            ? PQgetvalue(r, 0, 0)
            : "";
    PQclear(r);
    PQfinish(c);
    return out;
  }

 private:
  std::string data() const { return (dir_ / "data").string(); }

  std::string make() {
    bin_ = pg_bin_dir();
    if (bin_.empty())
      return "initdb and pg_ctl not found (Debian: postgresql): the database tests are skipped";
    if (geteuid() == 0) {
      const passwd* pw = getpwnam("postgres");
      if (!pw) return "running as root without a postgres user: the database tests are skipped";
      uid_ = pw->pw_uid;
      gid_ = pw->pw_gid;
    }
    // /tmp keeps the socket's path short.
    std::string tmpl = "/tmp/xelo_pg.XXXXXX";
    if (!mkdtemp(tmpl.data())) return "no temporary directory for the cluster";
    dir_ = tmpl;
    if (geteuid() == 0 && chown(dir_.c_str(), uid_, gid_) != 0)
      return "the cluster's directory cannot be given to postgres";
    if (run_as_owner({"initdb", "-D", data(), "-U", "xelo", "-A", "trust", "-E", "UTF8",
                      "--locale=C", "--no-sync"}) != 0)
      return "initdb failed: " + log_tail("initdb.log");
    configure();
    start_reaper();
    if (!start()) return "the cluster does not start: " + log_tail("server.log");
    if (std::string why = sql("CREATE DATABASE xelo", "postgres"); !why.empty()) return why;
    // A login role that the server lets in only with its password.
    return sql(
        "CREATE ROLE clerk LOGIN PASSWORD 'clerk-secret'; "
        "GRANT CREATE ON SCHEMA public TO clerk");
  }

  void configure() const {
    std::ofstream conf(dir_ / "data" / "postgresql.conf", std::ios::app);
    conf << "listen_addresses = ''\n"
         << "unix_socket_directories = '" << dir_.string() << "'\n"
         << "max_connections = " << options_.max_connections << "\n"
         << "shared_buffers = '32MB'\n";
    if (!options_.durable) conf << "fsync = off\nfull_page_writes = off\n";
    std::ofstream hba(dir_ / "data" / "pg_hba.conf", std::ios::trunc);
    hba << "local all clerk scram-sha-256\nlocal all all trust\n";
  }

  // A process that stops the server and removes the directory once this
  // process is gone, however it ended: a crashed or killed test leaves no
  // server behind. It waits for the end of a pipe only this process holds.
  void start_reaper() {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return;
    const std::string script = "read x; '" + (bin_ / "pg_ctl").string() + "' -D '" + data() +
                               "' -m immediate -w stop >/dev/null 2>&1; rm -rf '" + dir_.string() +
                               "'";
    const bool root = geteuid() == 0;
    reaper_ = fork();
    if (reaper_ == 0) {
      dup2(p[0], 0);
      if (root && (setgroups(0, nullptr) != 0 || setgid(gid_) != 0 || setuid(uid_) != 0))
        _exit(126);
      execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(p[0]);
    reaper_pipe_ = p[1];
  }

  std::string log_tail(const std::string& name) const {
    std::ifstream in(dir_ / name);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
  }

  // Runs a program of the bin directory, as postgres when this is root,
  // its output in initdb.log (initdb) or pg_ctl.log. Returns its status.
  int run_as_owner(std::vector<std::string> args) const {
    const std::string log = (dir_ / (args[0] == "initdb" ? "initdb.log" : "pg_ctl.log")).string();
    const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    args[0] = (bin_ / args[0]).string();
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const bool root = geteuid() == 0;
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
      if (root && (setgroups(0, nullptr) != 0 || setgid(gid_) != 0 || setuid(uid_) != 0))
        _exit(126);
      if (chdir(dir_.c_str()) != 0) _exit(126);
      if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
      }
      execv(argv[0], argv.data());
      _exit(127);
    }
    if (out >= 0) close(out);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  ClusterOptions options_;
  fs::path bin_, dir_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  bool running_ = false;
  std::string why_;
  pid_t reaper_ = -1;
  int reaper_pipe_ = -1;
};

}  // namespace records_test
