// The formats module's one exported table, with C linkage so that dlsym
// finds it by its plain name.
#include "formats/audio.h"
#include "formats/module.h"
#include "formats/srzip.h"

extern "C" {
extern const velkor::plat::ModuleFormats velkor_module_formats;
const velkor::plat::ModuleFormats velkor_module_formats{velkor::plat::open_audio,
                                                        velkor::plat::encode_srzip};
}
