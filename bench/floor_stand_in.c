/* The least a program can do for a typed key in a terminal: wait for it,
   read it and write the 19 bytes that xelo1 writes for a typed character.
   The whole-program bench runs it on xelo1's script, as the floor that
   xelo1's CPU time per key is set against. */
#include <poll.h>
#include <termios.h>
#include <unistd.h>

int main(void) {
  /* The character, the cursor saved, moved to the status row, the digit's
     colour, the digit, the cursor restored. */
  static const char answer[] = "x\0337\033[24;62H\033[93m1\0338";
  char buf[256];
  struct termios t;
  if (tcgetattr(0, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(0, TCSANOW, &t);
  }
  for (;;) {
    struct pollfd p = {0, POLLIN, 0};
    if (poll(&p, 1, -1) < 0) continue;
    if (read(0, buf, sizeof buf) <= 0) return 0;
    if (write(1, answer, sizeof answer - 1) < 0) return 1;
  }
}
