// A format that reaches for the PC: must not compile on the formats' path.
#include "pc.h"
