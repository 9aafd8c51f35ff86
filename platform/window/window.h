// A window that shows the PC's screen pixel for pixel (SDL2).
#pragma once

#include <memory>
#include <string>

#include "presenter.h"

namespace velkor::plat {

// Returns nothing and sets error when no display can be opened.
std::unique_ptr<Presenter> make_window_presenter(std::string& error);

}  // namespace velkor::plat
