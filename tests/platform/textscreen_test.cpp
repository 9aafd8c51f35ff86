#include <gtest/gtest.h>

#include "console/textscreen.h"

using velkor::plat::TextScreen;
