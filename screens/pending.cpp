// Placeholders until the voltmeter and oscilloscope screens land.
#include "screens/screens.h"
namespace velkor {
uint8_t buf[1024];
void dvm() {}
int16_t scope() { return 0; }
}  // namespace velkor
