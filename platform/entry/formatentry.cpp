// The formats module's one exported symbol, with C linkage so that dlsym
// finds it by its plain name.
#include "entry/formatmodule.h"

extern "C" {
extern const velkor::plat::FileFormats velkor_file_formats;
const velkor::plat::FileFormats velkor_file_formats{velkor::plat::read_srzip, velkor::plat::read_audio,
                                                     velkor::plat::encode_srzip};
}
