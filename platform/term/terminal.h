// The terminal presenter (ncurses): shows the text screen or the graphics
// screen in the terminal and reads its keys.
#pragma once

#include <memory>
#include <string>

#include "presenter.h"

namespace velkor::plat {

// Returns nothing and sets error when standard input or output is not a
// terminal, or the terminal cannot be set up.
std::unique_ptr<Presenter> make_terminal_presenter(std::string& error);

}  // namespace velkor::plat
