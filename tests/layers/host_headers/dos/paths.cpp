// Drive C: and the devices may reach the host; the rest of dos/ goes
// through host/.
#include <sys/stat.h>

#include "host/files.h"
