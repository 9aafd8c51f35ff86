/*
 * Turns the window module's C entry point into an owned Presenter, or a null one with the reason
 * in error.
 */
#include "entry/windowmodule.h"

#include "entry/module.h"
#include "window/module.h"

namespace velkor::plat {

std::unique_ptr<Presenter> load_window_presenter(std::string& error) {
    auto open = reinterpret_cast<WindowModuleEntry>(
        module_entry("window module", window_module_file, window_module_entry, error));
    if (!open) return nullptr;
    // Starts empty, so that a reason left unwritten can be told below.
    char why[512] = "";
    std::unique_ptr<Presenter> presenter(open(why, sizeof why));
    if (!presenter) error = why[0] ? why : "the window module opened no window";
    return presenter;
}

}  // namespace velkor::plat
