// A header of the platform reached by a path out of the program's folders; it
// resolves as it would from link/ (through the program's include path), and
// is stopped by what it declares.
#include "../platform/services/run/run.h"
