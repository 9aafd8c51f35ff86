// The module's one exported entry, with C linkage so that dlsym finds it by
// its plain name.
#include "window/module.h"

#include <cstdio>
#include <string>

#include "window/window.h"

extern "C" velkor::plat::Presenter* velkor_window_open(char* error, size_t size) {
    std::string why;
    auto presenter = velkor::plat::make_window_presenter(why);
    if (!presenter && size > 0) std::snprintf(error, size, "%s", why.c_str());
    return presenter.release();
}
