#include <ieee1284.h>
