// What a program asked of the system, from the output of strace -y -s 0,
// cut into its start and its answer to each key it read from standard
// input.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct Call {
  std::string name;
  std::string fd_path;             // of the first argument, when a descriptor
  std::vector<std::string> paths;  // the path arguments of calls that take them
  long result = -1;
};

// Segment 0 is the start, up to the first key read; segment k is the answer
// to key k, from its read up to the next one. Calls after the program
// started another one in its place (execve) are left out.
std::vector<std::vector<Call>> read_trace(const std::filesystem::path& file);

// Calls of a segment by name, and their number.
std::map<std::string, int> count_by_name(const std::vector<Call>& calls, const std::string& suffix);

struct Writes {
  int calls = 0;
  long bytes = 0;
};
// The write calls of a segment by the file they went to, files under `dir`
// only.
std::map<std::string, Writes> writes_by_file(const std::vector<Call>& calls,
                                             const std::filesystem::path& dir);

}  // namespace bench
