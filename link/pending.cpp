// Placeholders until the unit link lands.
#include "link.h"
namespace velkor {
// Defines the names of link.h without touching the port: a capture reports an underrun, a
// conversion reads 0, and nothing here sets unitfault.
uint8_t lookup[256];
int16_t portval = 0;
int16_t unitfault = 0;
uint8_t data[1024];
void makelookup() {}
int16_t configvelkor(int16_t) { return 0; }
int16_t getconfig() { return 0; }
int16_t getad0() { return 0; }
float rangevolts(int16_t) { return 2.4f; }
void armunit() {}
int16_t datain(uint8_t*, int16_t, int16_t, int16_t, int16_t) { return DATAIN_UNDERRUN; }
}  // namespace velkor
