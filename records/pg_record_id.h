// The id a record carries from its first try at a store on: made here, so
// a store retried after its commit's answer was lost finds the record
// already in the table instead of adding it twice.
#pragma once

#include <string>

namespace records {

// A random (version 4) UUID in its text form, from the kernel's random
// source. "" or why none could be made.
std::string new_record_id(std::string& out);

}  // namespace records
