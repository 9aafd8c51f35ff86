// The formats module's one exported table, with C linkage so that dlsym
// finds it by its plain name.
#include "formats/audio.h"
#include "formats/module.h"

extern "C" {
extern const velkor::plat::ModuleFormats velkor_module_formats;
const velkor::plat::ModuleFormats velkor_module_formats{velkor::plat::open_audio};
}
