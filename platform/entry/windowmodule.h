// The window presenter lives in a module beside the executable, loaded only
// when a run asks for the window: a terminal run never maps SDL and the
// libraries it pulls in.
#pragma once

#include <memory>
#include <string>

#include "presenter.h"

namespace velkor::plat {

// Loads the module from the executable's directory and opens the window;
// nothing, and one line in error, when the module is missing or broken or
// the window cannot be opened.
std::unique_ptr<Presenter> load_window_presenter(std::string& error);

}  // namespace velkor::plat
