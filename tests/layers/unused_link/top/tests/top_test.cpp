#include "base/base.h"  // tests do not count as the folder's includes
