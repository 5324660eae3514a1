#include "fields/field_table.h"
