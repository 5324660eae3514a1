#include <curses.h>  // so may tests deeper down
