#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "dos/files.h"
