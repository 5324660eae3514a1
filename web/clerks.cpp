/*
 * Reads and writes the text of the clerks file and checks passwords against its hashes.
 * parse_clerks turns the text into Clerk values, which a ClerkList then keeps for logins;
 * with_clerk works on the text itself and gives it back with one clerk's line replaced or added.
 * Hashing and checking both run through crypt_rn with a work area of the call's own, so calls
 * share no state. A ClerkList is not changed by find or login, and the pointers these give point
 * into the list and hold only as long as it lives.
 */
#include "web/clerks.h"

#include <crypt.h>

#include <memory>

namespace web {
namespace {

struct RightName {
  const char* word;
  unsigned bit;
};
constexpr RightName kRights[] = {
    {"add", kAdd}, {"find", kFind}, {"edit", kEdit}, {"delete", kDelete}};

// Ors in one bit per word, so "find,edit" gives 2 | 4 = 6 and a word given twice changes nothing.
// An empty word is not known, which refuses "", "add," and "add,,find".
bool parse_rights(std::string_view s, unsigned& out) {
  out = 0;
  while (true) {
    const size_t comma = s.find(',');
    const std::string_view word = s.substr(0, comma);
    bool known = false;
    for (const RightName& r : kRights)
      if (word == r.word) out |= r.bit, known = true;
    if (!known) return false;
    if (comma == std::string_view::npos) return true;
    s.remove_prefix(comma + 1);
  }
}

// The words come in the order of kRights, not in the order they were read: "edit,add" is written
// back as "add,edit".
std::string rights_text(unsigned rights) {
  std::string out;
  for (const RightName& r : kRights)
    if (rights & r.bit) out += (out.empty() ? "" : ",") + std::string(r.word);
  return out;
}

bool refuse(std::string& why, size_t line, const std::string& words) {
  why = "line " + std::to_string(line) + ": " + words;
  return false;
}

std::string_view name_of_line(std::string_view line) {
  return line.substr(0, line.find(':'));
}

}  // namespace

// The ranges are spelled out, so the locale has no say. ':' and '#' are refused, which keeps a
// name from splitting its line or turning it into a comment.
bool valid_clerk_name(std::string_view name) {
  if (name.empty() || name.size() > 32) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
          c == '_' || c == '-'))
      return false;
  return true;
}

bool parse_clerks(std::string_view text, std::vector<Clerk>& out, std::string& why) {
  out.clear();
  // n also counts the skipped lines, so why gives the number an editor shows.
  for (size_t n = 1; !text.empty(); ++n) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Without this a file with CR LF line ends would have the CR in its hash or its last right.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const size_t c1 = line.find(':');
    if (c1 == std::string_view::npos) return refuse(why, n, "no hash after the name");
    Clerk c;
    c.name = line.substr(0, c1);
    if (!valid_clerk_name(c.name)) return refuse(why, n, "not a clerk's name: " + c.name);
    std::string_view rest = line.substr(c1 + 1);
    const size_t c2 = rest.find(':');
    c.hash = rest.substr(0, c2);
    // Only the form is looked at here; whether crypt can use the hash shows at a login.
    if (c.hash.size() < 2 || c.hash[0] != '$') return refuse(why, n, "no crypt hash for " + c.name);
    // Without a second colon the default rights stay; with one, at least one known right must
    // follow.
    if (c2 != std::string_view::npos && !parse_rights(rest.substr(c2 + 1), c.rights))
      return refuse(why, n,
                    "rights are add, find, edit, delete: " + std::string(rest.substr(c2 + 1)));
    // Names are compared by case, so "Ann" and "ann" are two clerks.
    for (const Clerk& o : out)
      if (o.name == c.name) return refuse(why, n, c.name + " is named twice");
    out.push_back(std::move(c));
  }
  return true;
}

std::string clerk_line(const Clerk& c) {
  std::string line = c.name + ":" + c.hash;
  if (c.rights != kDefaultRights) line += ":" + rights_text(c.rights);
  return line;
}

// Comments and the lines of other clerks keep their place and text; the new line goes where the
// old one stood, or at the end.
std::string with_clerk(std::string_view text, const Clerk& c) {
  std::string out;
  bool replaced = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!replaced && !line.empty() && line.front() != '#' && name_of_line(line) == c.name) {
      out += clerk_line(c) + "\n";
      replaced = true;
    } else if (!line.empty() || !text.empty()) {
      // An empty line is kept unless it is the last. Each line gets a newline here, so a last line
      // that had none does not run into a clerk added after it.
      out += std::string(line) + "\n";
    }
  }
  if (!replaced) out += clerk_line(c) + "\n";
  return out;
}

std::optional<std::string> hash_password(std::string_view password) {
  // NULL and 0: the strongest method crypt knows, its default cost, and
  // random bytes from the system.
  std::unique_ptr<char, decltype(&free)> setting(crypt_gensalt_ra(nullptr, 0, nullptr, 0), &free);
  if (!setting) return std::nullopt;
  // On the heap, as crypt_data is large; make_unique also zeroes it, as crypt wants a new work
  // area to be.
  auto data = std::make_unique<crypt_data>();
  const std::string phrase(password);
  const char* h = crypt_rn(phrase.c_str(), setting.get(), data.get(), sizeof *data);
  if (!h || h[0] != '$') return std::nullopt;
  // h points into data, which ends with this function, so the hash is copied out.
  return std::string(h);
}

bool password_matches(std::string_view password, const std::string& hash) {
  auto data = std::make_unique<crypt_data>();
  const std::string phrase(password);
  // The stored hash serves as the setting: crypt takes the method, the cost and the salt from its
  // front.
  const char* h = crypt_rn(phrase.c_str(), hash.c_str(), data.get(), sizeof *data);
  if (!h || h[0] != '$') return false;
  const std::string_view got(h);
  if (got.size() != hash.size()) return false;
  unsigned char diff = 0;
  // The differences are gathered over the whole length with no early way out, so the time does not
  // tell where the first wrong byte is.
  for (size_t i = 0; i < got.size(); ++i) diff |= static_cast<unsigned char>(got[i] ^ hash[i]);
  return diff == 0;
}

ClerkList::ClerkList() : ClerkList(std::vector<Clerk>{}) {}

// Makes one hash for each list built, and the default constructor comes through here too, so even
// an empty list costs a full crypt.
ClerkList::ClerkList(std::vector<Clerk> clerks)
    : clerks_(std::move(clerks)), stand_in_(hash_password("no clerk's password").value_or("")) {}

const Clerk* ClerkList::find(std::string_view name) const {
  for (const Clerk& c : clerks_)
    if (c.name == name) return &c;
  return nullptr;
}

const Clerk* ClerkList::login(std::string_view name, std::string_view password) const {
  const Clerk* c = find(name);
  // The password is checked before c is looked at; returning early for an unknown name would make
  // that answer faster.
  const bool ok = password_matches(password, c ? c->hash : stand_in_);
  return c && ok ? c : nullptr;
}

}  // namespace web
