// Everything the program may include.
#include <cstdio>

#include "graphics.h"
#include "link.h"
#include "platform.h"
#include "screens.h"
#include "settings.h"

int probe() { return velkor::WAITBOUND_US > 0; }
