#include "imagedef/convert.h"

#include <string>

#include "imagedef/text.h"
#include "imagedef/values.h"

namespace imagedef {
namespace {

// The value 1..26 of a letter in either case, 0 for any other character.
int letter_value(char ch) {
  if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return ch >= 'A' && ch <= 'Z' ? ch - 'A' + 1 : 0;
}

bool is_digit(char ch) {
  return ch >= '0' && ch <= '9';
}

}  // namespace

// Columns below 1 have no letters; the empty text keeps a caller's field
// from showing a stray character.
void COLNAM(int n, std::string& letters) {
  letters.clear();
  if (n < 1) return;
  do {
    const int d = (n - 1) % 26 + 1;
    letters.insert(letters.begin(), static_cast<char>(64 + d));
    n = (n - 1) / 26;
  } while (n > 0);
}

void COLNUM(const std::string& letters, int& n) {
  n = 0;
  int v = 0;
  for (char ch : trim(letters)) {
    const int d = letter_value(ch);
    if (d == 0) return;
    v = v * 26 + d;
    if (v > kMaxColumn) return;
  }
  n = v;
}

void CELCOD(const std::string& ref, std::string& code) {
  code.clear();
  const std::string t = trim(ref);
  size_t i = 0;
  int c = 0;
  for (; i < t.size() && letter_value(t[i]) != 0; ++i) {
    c = c * 26 + letter_value(t[i]);
    if (c > kMaxColumn) return;
  }
  if (i == t.size()) return;  // empty, or letters only
  int r = 0;
  for (; i < t.size(); ++i) {
    if (!is_digit(t[i])) return;
    r = r * 10 + (t[i] - '0');
    if (r > kMaxRow) return;
  }
  if (c == 0 || r == 0) return;
  // Three digits of the column from 0 and four of the row: both fit.
  code = "0000000";
  for (int i = 2, v = c - 1; i >= 0; --i, v /= 10) code[static_cast<size_t>(i)] = '0' + v % 10;
  for (int i = 6, v = r; i >= 3; --i, v /= 10) code[static_cast<size_t>(i)] = '0' + v % 10;
}

void NUMCHK(const std::string& text, const std::string& type, int& verdict) {
  verdict = numeric_text(trim(text), trim(type) == "I") ? 0 : -1;
}

std::string colnam(int n) {
  std::string letters;
  COLNAM(n, letters);
  return letters;
}

std::string celcod(const std::string& ref) {
  std::string code;
  CELCOD(ref, code);
  return code;
}

int colnum(const std::string& letters) {
  int n = 0;
  COLNUM(letters, n);
  return n;
}

}  // namespace imagedef
