// The checks of xelo-img check: what the designer's reader refuses, and
// what its scan, field dialog and data-entry program would not accept.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "xeloimg/image.h"

namespace xeloimg {

struct Finding {
  int record = 0;  // record number in the file, from 1
  bool error = true;
  std::string text;
  // An error the designer's own files have: a field its dialog has not
  // reached yet (kept work), a check kept while the field's marks grew or
  // shrank. Import writes such a field as it stands.
  bool designers = false;
  bool operator==(const Finding&) const = default;
};

// Findings for the file bytes as the codec took them (loaded), in record
// order. A refusal past 256 fields counts the fields of earlier images of
// a set (loaded.field_base).
std::vector<Finding> check_image(std::string_view bytes, const Loaded& loaded);

// "FILE:RECORD: error: text".
std::string finding_line(const std::string& file, const Finding& f);

}  // namespace xeloimg
