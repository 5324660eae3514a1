#pragma once
// clang-format off
// Spaced out on purpose: the check must see through it.
  #  include <fstream>
