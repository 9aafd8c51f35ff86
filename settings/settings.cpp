/*
 * Start-up values of the shared settings; acqrate matches period: 1,000,000 / 100 = 10000.
 */
#include "settings.h"

namespace velkor {

int16_t dataport = 0x278;
int16_t statusport = 0x279;
int16_t smode = 0;
int16_t trigslope = 1;
int16_t trigpos = 4;
int16_t period = 100;
float voltrange = 2.4f;
float triglevel = 0.0f;
float acqrate = 10000.0f;

}  // namespace velkor
