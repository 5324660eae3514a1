// Worksheet column letters and numbers, cell codes, the numeric text check.
#pragma once

#include <string>
#include <string_view>

namespace imagedef {

constexpr int kMaxColumn = 256;  // IV
constexpr int kMaxRow = 8192;

void COLNAM(int n, std::string& letters);                // 1 -> "A" .. 256 -> "IV"
void COLNUM(const std::string& letters, int& n);         // 0 when not a column
void CELCOD(const std::string& ref, std::string& code);  // "" when not a cell
void NUMCHK(const std::string& text, const std::string& type, int& verdict);  // 0 / -1

std::string colnam(int n);
int colnum(const std::string& letters);
std::string celcod(const std::string& ref);

}  // namespace imagedef
