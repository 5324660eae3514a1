// The clerks who may log in: the clerks file's lines name:hash[:rights],
// the hash made by the system's crypt with its strongest method, and the
// check of a password that costs the same whether the name is known.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace web {

enum Right : unsigned { kAdd = 1, kFind = 2, kEdit = 4, kDelete = 8 };
constexpr unsigned kDefaultRights = kAdd | kFind;

struct Clerk {
  std::string name;
  std::string hash;
  unsigned rights = kDefaultRights;
};

// A clerk's name: 1 to 32 letters, digits, '.', '_' and '-'.
bool valid_clerk_name(std::string_view name);

// The file's text: a clerk a line; empty lines and lines from '#' are
// skipped. false with why naming the line: no hash, a name not valid or
// twice, a right not known.
bool parse_clerks(std::string_view text, std::vector<Clerk>& out, std::string& why);

// The line of a clerk, as parse_clerks reads it.
std::string clerk_line(const Clerk& c);
// text with the clerk's line in place of the line of that name, or added.
std::string with_clerk(std::string_view text, const Clerk& c);

// A new hash of password by the strongest method crypt has, its salt from
// the system's random source; nullopt when crypt fails.
std::optional<std::string> hash_password(std::string_view password);
// Whether password gives hash again, compared in constant time.
bool password_matches(std::string_view password, const std::string& hash);

// The clerks read from one file, and the check of a login.
class ClerkList {
 public:
  // A hash that no password is checked for but which costs what a clerk's
  // does: an unknown name is checked against it.
  ClerkList();
  explicit ClerkList(std::vector<Clerk> clerks);
  // The clerk name logs in as with password, or nullptr; always one crypt.
  const Clerk* login(std::string_view name, std::string_view password) const;
  const Clerk* find(std::string_view name) const;

 private:
  std::vector<Clerk> clerks_;
  std::string stand_in_;
};

}  // namespace web
