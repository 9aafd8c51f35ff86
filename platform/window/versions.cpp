// The window module's library's version, for --version: asked of the
// module, so that it is told only when the module loads. Name, the version
// built against, the one running, tab-separated, on one line.
#include <SDL.h>

#include <string>

namespace {

std::string dotted(const SDL_version& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
}

}  // namespace

extern "C" const char* velkor_window_versions() {
    SDL_version built, running;
    SDL_VERSION(&built);
    SDL_GetVersion(&running);
    static const std::string line = "SDL2\t" + dotted(built) + "\t" + dotted(running) + "\n";
    return line.c_str();
}
