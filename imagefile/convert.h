// The column and cell conversions live in imagedef/; the names here keep
// the callers that still ask imagefile/ for them.
#pragma once

#include "imagedef/convert.h"

namespace imagefile {

using imagedef::CELCOD;
using imagedef::colnam;
using imagedef::COLNAM;
using imagedef::colnum;
using imagedef::COLNUM;
using imagedef::NUMCHK;

}  // namespace imagefile
