// Placeholder until the window lands.
#include "window/window.h"
namespace velkor::plat {
std::unique_ptr<Presenter> make_window_presenter(std::string& error) {
    error = "window display not available yet";
    return nullptr;
}
}  // namespace velkor::plat
