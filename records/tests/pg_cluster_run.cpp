// pg_cluster_run COMMAND [ARG...]: runs COMMAND with a private PostgreSQL
// cluster of its own, for the end-to-end tests, and removes the cluster
// when COMMAND ends (or this process dies). COMMAND finds it in
//   XELO_PG_CONNINFO  key=value text reaching database xelo as user xelo
//   XELO_PG_URI       the same as a postgresql:// URI
//   XELO_PG_HOST      the socket's directory
// with psql on its PATH. Exit status: COMMAND's; 77 (skipped) where
// PostgreSQL is not installed, 1 where the cluster cannot be had.
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "records/tests/pg_cluster.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pg_cluster_run COMMAND [ARG...]\n");
    return 2;
  }
  records_test::PgCluster db;
  if (!db.why().empty()) {
    std::printf("%s\n", db.why().c_str());
    return db.why().find("skipped") != std::string::npos ? 77 : 1;
  }
  const std::string host = db.dir().string();
  const char* old_path = getenv("PATH");
  const std::string path = records_test::pg_bin_dir().string() + ":" + (old_path ? old_path : "");
  setenv("XELO_PG_CONNINFO", db.conninfo().c_str(), 1);
  setenv("XELO_PG_URI", ("postgresql:///xelo?host=" + host + "&user=xelo").c_str(), 1);
  setenv("XELO_PG_HOST", host.c_str(), 1);
  setenv("PATH", path.c_str(), 1);
  const pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
