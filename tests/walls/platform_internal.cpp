// A header of the PC itself, not of its API.
#include "pc.h"
