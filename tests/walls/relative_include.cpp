// A header of the platform reached by a path out of the program's folders; it
// resolves as it would from link/ (through the program's include path), and
// fails inside, on what it declares or includes.
#include "../platform/services/run/run.h"
