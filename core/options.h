// A program's command line read with getopt_long, as qf and xelo-entry take
// it: a value after "=" or as the next argument, a long option shortened
// while it is unambiguous, "--" ending the options.
#pragma once

#include <getopt.h>

#include <functional>
#include <string>
#include <vector>

namespace core {

// One option as getopt_long gave it: its code (the option's val or letter),
// its value ("" for an option without one) and the option as the user
// wrote it, for messages. false with why refuses the command line.
using TakeOption = std::function<bool(int code, const std::string& value, const std::string& as,
                                      std::string& why)>;

// Reads args (the program's name left out) by shorts and longs, calling take
// for each option in turn; the arguments after the options go to rest.
// false with why: an option without its value, an unknown or ambiguous
// one, or take's own refusal.
bool read_options(const std::vector<std::string>& args, const char* shorts, const option* longs,
                  const TakeOption& take, std::vector<std::string>& rest, std::string& why);

}  // namespace core
