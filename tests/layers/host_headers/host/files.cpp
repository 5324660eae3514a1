#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
