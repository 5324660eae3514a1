#include "high/high.h"  // tests may include anything
