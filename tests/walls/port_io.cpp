// The real port's instructions, in place of the PC's inportb and outportb.
#include <sys/io.h>

int probe() {
    ioperm(0x378, 3, 1);
    return inb(0x379);
}
