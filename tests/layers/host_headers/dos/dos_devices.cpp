#include <fcntl.h>
#include <termios.h>
